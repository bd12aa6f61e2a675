// The presenter desk in App frames without a window: the next-slide box, the end of the
// deck, the progress, and the media block's buttons with fake players on a test PATH.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <sstream>

#include "draw_probe.h"
#include "platform/log.h"
#include "support/scoped_env.h"
#include "support/fake_programs.h"
#include "ui/presenter_desk.h"
#include "ui/slide_media.h"
#include "ui_rig.h"

namespace pralune::test {
namespace {

// The desk's content window, inside the panel.
const char* desk_window() {
    // Static, so that the pointer handed out outlives the call. A later call may assign the string
    // anew, so use the result at once and don't keep it. If no window matches, the name found
    // before stays.
    static std::string name;
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
        if (std::string_view(w->Name).starts_with("##presenter_desk/desk_content")) name = w->Name;
    }
    return name.c_str();
}
// The tests find the desk's widgets by these fills instead of by fixed coordinates. The match is
// by exact colour, so a change of the desk's palette has to be repeated here.
constexpr ui::Rgba BLOCK_FILL = ui::rgba(20, 28, 33, 255);
constexpr ui::Rgba PLAY_FILL = ui::rgba(31, 119, 130, 255);
constexpr ui::Rgba REMOVE_FILL = ui::rgba(58, 64, 64, 255);
constexpr ui::Rgba ERROR_RED = ui::rgba(255, 0, 0, 255);

// The bounding box of what `window` drew with texture `id`.
std::optional<DrawnArea> image_in(const char* window, void* id) {
    ImGuiWindow* w = ImGui::FindWindowByName(window);
    if (!w) return std::nullopt;
    std::optional<DrawnArea> area;
    // A draw list is split into commands with one texture each; those with another texture are
    // passed over. If none match, the result is empty.
    for (const ImDrawCmd& cmd : w->DrawList->CmdBuffer) {
        if (cmd.TextureId != id) continue;
        for (unsigned i = cmd.IdxOffset; i < cmd.IdxOffset + cmd.ElemCount; ++i) {
            // Indices count from the command's own VtxOffset, so it has to be added: index 5 in a
            // command with offset 100 is vertex 105.
            const ImVec2 p = w->DrawList->VtxBuffer[cmd.VtxOffset + w->DrawList->IdxBuffer[i]].pos;
            if (!area) area = DrawnArea{p, p};
            area->min = ImVec2(std::min(area->min.x, p.x), std::min(area->min.y, p.y));
            area->max = ImVec2(std::max(area->max.x, p.x), std::max(area->max.y, p.y));
        }
    }
    return area;
}

// Where `window` drew in the theme's colour `slot`.
std::optional<DrawnArea> drawn_in_theme_colour(const char* window, ImGuiCol slot) {
    ImGuiWindow* w = ImGui::FindWindowByName(window);
    if (!w) return std::nullopt;
    // Resolved from the style in use, including its global alpha, as the widgets do when they
    // draw. Vertices of the faded antialiasing edge have another alpha and don't match.
    const ImU32 wanted = ImGui::GetColorU32(slot);
    std::optional<DrawnArea> area;
    for (const ImDrawVert& v : w->DrawList->VtxBuffer) {
        if (v.col != wanted) continue;
        if (!area) area = DrawnArea{v.pos, v.pos};
        area->min = ImVec2(std::min(area->min.x, v.pos.x), std::min(area->min.y, v.pos.y));
        area->max = ImVec2(std::max(area->max.x, v.pos.x), std::max(area->max.y, v.pos.y));
    }
    return area;
}

std::string session_text(const AppRig& rig) {
    // Binary, so tabs and line ends come back as they were written. A file that can't be opened
    // gives an empty text.
    std::ifstream in(rig.session_file(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Drives the desk through whole App frames. A test calls open() first, since `app` is null until
// then, then changes the controller or the services directly and runs frames to see the effect.
// The widgets are found by colour in what the last frame drew, so a change needs a frame before it
// can be looked up or clicked.
class Desk : public ::testing::Test {
protected:
    AppRig rig;
    ui::App* app = nullptr;
    // The rig's time since its start. It goes on rising when a test opens a second App.
    std::chrono::milliseconds at{0};
    // Initialised from `rig`, so it has to be declared after it. A test puts its fake programs
    // here.
    std::filesystem::path bin = rig.scratch.path() / "bin";

    // An open deck of `pages` pages on its first page, with nothing rendered yet.
    void open(std::uint64_t pages) {
        // The App belongs to the rig; this pointer is good until the rig drops or replaces it.
        app = &rig.create({"pralune", "--pdf", rig.pdf("deck.pdf")});
        // With no program folders and a PATH of just `bin`, a player installed on the machine
        // can't stand in for a fake one, and a test that installs none gets a failed launch.
        app->services.program_folders.clear();
        rig.env["PATH"] = bin.string();
        rig.deliver_open(pages);
        frame();
    }
    void frame(platform::WindowInput input = {}) {
        at += 10ms;
        rig.frame(at, std::move(input));
    }
    void press_v() {
        platform::WindowInput input;
        input.keys_pressed = {platform::Key::V};
        frame(std::move(input));
    }
    // Hovers, presses and releases the mouse at `p`, one frame each, then moves it away.
    void click(ImVec2 p) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = p;
        frame();
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        frame();
        // The toolkit's value for "no mouse". A pointer left on the button would keep it in its
        // hover colour, and the next search by colour could miss it.
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        frame();
    }
    void click_colour(ui::Rgba colour) {
        // The area spans all that was drawn in the colour, so its centre hits the widget only
        // while a single one uses it. A failed assertion leaves this method but not the test that
        // called it.
        const auto area = drawn_in(desk_window(), colour);
        ASSERT_TRUE(area) << "nothing drawn in that colour";
        click(ImVec2(area->centre_x(), area->centre_y()));
    }
    // One box around all the blocks together: its max.y is the bottom of the lowest one, which
    // moves if anything above changes height.
    std::optional<DrawnArea> blocks() const { return drawn_in(desk_window(), BLOCK_FILL); }
};

TEST_F(Desk, NextSlideBoxHoldsItsPlaceAndFitsThePage) {
    open(3);
    rig.deliver_page(0);
    frame();
    // The next page is not there: a spinner in the 16:9 box, repainted.
    rig.port.clear();
    frame();
    const auto waiting = blocks();
    ASSERT_TRUE(waiting);
    EXPECT_TRUE(std::find(rig.port.repaints_after.begin(), rig.port.repaints_after.end(), 33ms) !=
                rig.port.repaints_after.end());

    // A landscape page fills the box, a portrait one its height; nothing below moves. Each
    // is drawn 1:1 from a picture made at that size in whole pixels, with no mipmaps.
    const float width = 370 - 16 - 16 - 24;
    // 314 * 0.5625 = 176.625, so the box is 176 high.
    const float height = std::floor(width * 0.5625f);
    rig.deliver_page(1, 0, 1600, 900);
    rig.deliver_page(2, 0, 300, 600);
    const auto preview_of = [&](std::uint64_t page) -> std::optional<std::pair<DrawnArea, platform::TextureHandle>> {
        // Pictures may take several frames to be made, so up to 8 are given. One more frame
        // follows so that the desk has drawn the finished picture before its area is read.
        for (int i = 0; i < 8 && !app->page_pictures.has_current(page, ui::PictureView::DeskNext); ++i) frame();
        frame();
        const auto picture = app->page_pictures.picture(page, ui::PictureView::DeskNext);
        if (!picture) return std::nullopt;
        const auto area = image_in(desk_window(), (*picture)->gui_id());
        if (!area) return std::nullopt;
        return std::pair(*area, *picture);
    };
    const auto one_to_one = [&](const std::pair<DrawnArea, platform::TextureHandle>& drawn) {
        const auto& [area, picture] = drawn;
        // Equal sizes and corners on whole pixels together mean that each texel falls on one
        // pixel; a half-pixel offset alone would blur the slide.
        EXPECT_EQ(area.max.x - area.min.x, float(picture->width()));
        EXPECT_EQ(area.max.y - area.min.y, float(picture->height()));
        EXPECT_EQ(area.min.x, std::round(area.min.x));
        EXPECT_EQ(area.min.y, std::round(area.min.y));
        // The port's records are searched by texture name to learn the scaling the picture was
        // made with.
        const auto made = std::find_if(rig.port.textures.begin(), rig.port.textures.end(),
                                       [&](const auto& t) { return t.name == picture->name(); });
        ASSERT_NE(made, rig.port.textures.end());
        EXPECT_EQ(made->scaling, platform::TextureScaling::OneToOne);
    };
    const auto wide = preview_of(1);
    ASSERT_TRUE(wide);
    one_to_one(*wide);
    // A height of 176 at 16:9 goes with a width of 312.9, hence the pixel of tolerance around 314.
    EXPECT_NEAR(wide->second->width(), width, 1.0);
    EXPECT_EQ(wide->second->height(), height);
    EXPECT_EQ(blocks()->max.y, waiting->max.y);

    // Set directly, without a key press: the next slide becomes page 2, the portrait one.
    app->controller.current_page = 1;
    const auto tall = preview_of(2);
    ASSERT_TRUE(tall);
    one_to_one(*tall);
    EXPECT_EQ(tall->second->height(), height);
    // 300 x 600 is half as wide as high, so 176 high gives 88 wide, centred where the landscape
    // page was.
    EXPECT_NEAR(tall->second->width(), height / 2, 1.0);
    EXPECT_NEAR(tall->first.centre_x(), wide->first.centre_x(), 1.0);
    EXPECT_EQ(blocks()->max.y, waiting->max.y);
}

TEST_F(Desk, PageTurnToACachedPageMakesNoPicture) {
    open(3);
    rig.deliver_page(0);
    rig.deliver_page(1);
    // Both pages must have their pictures before the turn, or those still due would be made during
    // it and counted below.
    for (int i = 0; i < 8 && !(app->page_pictures.complete(0) && app->page_pictures.complete(1)); ++i) frame();
    ASSERT_TRUE(app->page_pictures.complete(1));
    // Forgets the textures made so far, so that what the port holds afterwards comes from the page
    // turn alone.
    rig.port.clear();
    platform::WindowInput input;
    input.keys_pressed = {platform::Key::ArrowRight};
    frame(std::move(input));
    ASSERT_EQ(app->controller.current_page, 1u);
    for (const auto& made : rig.port.textures) EXPECT_FALSE(made.name.starts_with("page_")) << made.name;
}

TEST(DeskContent, NextSlideOrEndOfDeckAndProgress) {
    AppRig rig;
    ui::App& app = rig.create();
    Controller& c = app.controller;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) ASSERT_TRUE(c.add_pdf_path(rig.pdf(name)));
    // Pages count from 0 and the text from 1: page 1 of 4 reads "Slide 2 de 4" and fills 2 / 4 =
    // 0.5. A deck of no pages gives 0 and no division by zero. `button` is the entry after the
    // live one, empty when the live one is the last of the three or there is none.
    const struct {
        const char* name;
        std::uint64_t page, count;
        std::optional<std::uint64_t> live;
        std::optional<std::uint64_t> preview, button;
        float fraction;
        const char* text;
    } rows[] = {
        {"middle of the deck", 1, 4, 0, 2, std::nullopt, 0.5f, "Slide 2 de 4"},
        {"last slide, later entries", 2, 3, 0, std::nullopt, 1, 1.0f, "Slide 3 de 3"},
        {"last slide of the last entry", 2, 3, 2, std::nullopt, std::nullopt, 1.0f, "Slide 3 de 3"},
        {"one page", 0, 1, 2, std::nullopt, std::nullopt, 1.0f, "Slide 1 de 1"},
        {"no pages", 0, 0, 1, std::nullopt, 2, 0.0f, "Slide 1 de 0"},
        {"no live entry", 0, 1, std::nullopt, std::nullopt, std::nullopt, 1.0f, "Slide 1 de 1"},
    };
    for (const auto& row : rows) {
        c.current_page = row.page;
        c.page_count = row.count;
        c.current_index = row.live;
        const ui::NextSlide shown = ui::next_slide(c);
        EXPECT_EQ(shown.page, row.preview) << row.name;
        EXPECT_EQ(shown.next_entry, row.button) << row.name;
        EXPECT_EQ(ui::progress_fraction(row.page, row.count), row.fraction) << row.name;
        EXPECT_EQ(ui::progress_text(row.page, row.count), row.text) << row.name;
    }
}

TEST_F(Desk, EndOfDeckButtonLoadsTheEntryAfterTheLiveOne) {
    open(1);
    // The playlist is now deck, b, c with entry 0 live. Entry 2 is selected, so loading entry 1
    // shows that the live entry is what counts.
    for (const char* name : {"b.pdf", "c.pdf"}) ASSERT_TRUE(app->controller.add_pdf_path(rig.pdf(name)));
    app->selected_entry = 2;  // the selection plays no part
    frame();
    const auto button = drawn_in_theme_colour(desk_window(), ImGuiCol_Button);
    ASSERT_TRUE(button);
    click(ImVec2(button->centre_x(), button->centre_y()));
    EXPECT_EQ(app->controller.current_index, 1u);
    EXPECT_EQ(app->controller.current_path, app->controller.playlist[1]);

    // On the last entry there is no button.
    rig.deliver_open(1);
    frame();
    // Moves to the last entry without loading it; the deck still has one page, so the slide
    // remains the last one and only the playlist has run out.
    app->controller.current_index = 2;
    frame();
    EXPECT_FALSE(drawn_in_theme_colour(desk_window(), ImGuiCol_Button));
}

TEST(VideoButton, TextsByModeAndPlayer) {
    using ui::VideoLaunchMode;
    EXPECT_EQ(ui::video_button_text(VideoLaunchMode::Fullscreen, false), "Tocar fullscreen (V)");
    EXPECT_EQ(ui::video_button_text(VideoLaunchMode::SystemDefault, false), "Abrir no player (V)");
    EXPECT_EQ(ui::video_button_text(VideoLaunchMode::CustomCommand, false), "Tocar no player (V)");
    // A value outside the three modes falls back to the fullscreen text.
    EXPECT_EQ(ui::video_button_text(static_cast<VideoLaunchMode>(9), false), "Tocar fullscreen (V)");
    for (auto mode : {VideoLaunchMode::Fullscreen, VideoLaunchMode::SystemDefault, VideoLaunchMode::CustomCommand}) {
        // A running player overrides the mode: the button then stops it, however it was started.
        EXPECT_EQ(ui::video_button_text(mode, true), "Parar video (V)");
    }
}

TEST_F(Desk, AddingAVideoTakesAUnicodePathFromTheDialog) {
    const std::string chosen = rig.scratch.write("clip.mp4", "x").string();
    const struct {
        const char* name;
        std::optional<std::string> dialog;
        bool attached;
    } rows[] = {{"chosen", chosen, true}, {"cancelled", std::nullopt, false}, {"not UTF-8", "/tmp/\xFF.mp4", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The App of the previous row goes first; `app` points at nothing valid until open() sets
        // it again.
        rig.app.reset();
        open(2);
        // Not the first page, so that a video attached to page 0 by mistake would be noticed.
        app->controller.current_page = 1;
        int asked = 0;
        app->services.pick_video_file = [&] {
            ++asked;
            return row.dialog;
        };
        frame();
        click_colour(PLAY_FILL);
        EXPECT_EQ(asked, 1);
        auto& videos = app->controller.slide_videos;
        if (!row.attached) {
            EXPECT_TRUE(videos.empty());
            continue;
        }
        // Checked before the lookups below, because operator[] would insert an empty entry for a
        // missing page.
        ASSERT_TRUE(videos.contains(1));
        EXPECT_EQ(videos[1].path, chosen);
        EXPECT_TRUE(videos[1].loop);
        // The record is separated by tabs: page 1 with its loop on gives 1 and 1 before the path.
        EXPECT_NE(session_text(rig).find("\nvideo\t1\t1\t" + chosen), std::string::npos) << session_text(rig);
    }
}

TEST(VideoDialog, MissingDialogProgramsAreACancelWithOneErrorRecord) {
    ScratchDir scratch;
    // An empty folder as the whole PATH, so no dialog program can be found.
    ScopedEnv path("PATH", scratch.path().c_str());
    std::vector<std::string> records;
    {
        platform::LogCapture log;
        const FakePort port;
        const ui::AppServices services = ui::production_services({"pralune"}, platform::GpuInfo{}, port);
        ASSERT_TRUE(services.pick_video_file);
        EXPECT_FALSE(services.pick_video_file());
        // Copied out while the capture is alive; the block then ends it before the checks.
        records = log.lines();
    }
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records[0].find("[error]"), std::string::npos) << records[0];
    EXPECT_NE(records[0].find("zenity"), std::string::npos) << records[0];
}

TEST_F(Desk, LoopIsSwitchedAndRecordedOnly) {
    open(2);
    const std::string clip = rig.scratch.write("clip.mp4", "x").string();
    app->controller.slide_videos[0] = SlideVideo{clip, true};
    frame();
    // The tick is drawn while the loop is on, so it shows where the checkbox is and its centre can
    // be clicked.
    const auto mark = drawn_in_theme_colour(desk_window(), ImGuiCol_CheckMark);
    ASSERT_TRUE(mark);
    click(ImVec2(mark->centre_x(), mark->centre_y()));
    EXPECT_FALSE(app->controller.slide_videos[0].loop);
    EXPECT_EQ(app->controller.slide_videos[0].path, clip);
    EXPECT_NE(session_text(rig).find("\nvideo\t0\t0\t" + clip), std::string::npos) << session_text(rig);
    EXPECT_FALSE(app->video_player);
}

TEST_F(Desk, PlayRemoveAndStopWithV) {
    open(2);
    // With the third argument the fake keeps running until it is stopped; without it, it ends at
    // once.
    const auto mpv = install_fake(bin, "mpv", true);
    const std::string clip = rig.scratch.write("my clip.mp4", "x").string();
    app->controller.slide_videos[0] = SlideVideo{clip, true};
    frame();
    click_colour(PLAY_FILL);
    ASSERT_TRUE(app->video_player);
    EXPECT_FALSE(app->video_error);
    auto recorded = wait_record(mpv);
    ASSERT_TRUE(recorded);
    // The path contains a space and must still arrive as one argument.
    EXPECT_EQ(recorded->args, (std::vector<std::string>{"--fs", "--geometry=1920x1080+0+0", "--keep-open=no", clip}));

    // The same button, now "Parar video (V)", kills the player and waits for it.
    app->video_error = "Falha anterior";
    click_colour(PLAY_FILL);
    EXPECT_FALSE(app->video_player);
    EXPECT_FALSE(app->video_error);
    // A killed child that nobody waited for stays in /proc as a zombie, so a missing entry shows
    // that it was also reaped.
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(recorded->pid)));
    // Removes the record of the first launch, or wait_record() could return it for the second.
    std::filesystem::remove(mpv.string() + ".args");
    click_colour(PLAY_FILL);
    ASSERT_TRUE(app->video_player);
    recorded = wait_record(mpv);
    ASSERT_TRUE(recorded);

    // Removing the video leaves the player running; V still stops it.
    click_colour(REMOVE_FILL);
    EXPECT_TRUE(app->controller.slide_videos.empty());
    EXPECT_EQ(session_text(rig).find("video"), std::string::npos);
    ASSERT_TRUE(app->video_player);
    EXPECT_TRUE(running(recorded->pid));
    press_v();
    EXPECT_FALSE(app->video_player);
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(recorded->pid)));

    // V on a slide without a video does nothing.
    std::filesystem::remove(mpv.string() + ".args");
    press_v();
    EXPECT_FALSE(app->video_player);
    EXPECT_FALSE(app->video_error);
    // The record was removed before the key press, so its absence means that no player was
    // started.
    EXPECT_FALSE(std::filesystem::exists(mpv.string() + ".args"));
}

TEST_F(Desk, VLaunchesAndTheWatchForgetsAnEndedPlayer) {
    open(2);
    const auto mpv = install_fake(bin, "mpv");  // ends at once
    app->controller.slide_videos[0] = SlideVideo{rig.scratch.write("clip.mp4", "x").string(), true};
    app->video_error = "Falha anterior";
    press_v();
    ASSERT_TRUE(app->video_player);
    EXPECT_FALSE(app->video_error);
    const auto recorded = wait_record(mpv);
    ASSERT_TRUE(recorded);
    // The frame is what lets go of the ended player, so waiting and frames alternate. The loop
    // condition also guards the next access, as the pointer is empty once the player is forgotten.
    // The limit keeps a failure from hanging the test.
    for (int i = 0; i < 2000 && app->video_player; ++i) {
        app->video_player->sleep_until_exit(50ms);
        frame();
    }
    EXPECT_FALSE(app->video_player);
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(recorded->pid)));
}

TEST_F(Desk, FailedLaunchShowsItsTextInRedAndKeepsNoPlayer) {
    open(2);
    app->controller.slide_videos[0] = SlideVideo{rig.scratch.write("clip.mp4", "x").string(), true};
    frame();
    EXPECT_FALSE(drawn_in(desk_window(), ERROR_RED));
    click_colour(PLAY_FILL);
    EXPECT_FALSE(app->video_player);
    ASSERT_TRUE(app->video_error);
    // rfind() from position 0 that returns 0 means that the text starts with these words.
    EXPECT_EQ(app->video_error->rfind("Para tocar em fullscreen", 0), 0u);
    const auto red = drawn_in(desk_window(), ERROR_RED);
    ASSERT_TRUE(red);
    // The long text wraps inside the block.
    EXPECT_LE(red->max.x, 1268 - 16 - 12 + 0.5f);
    // Higher than two lines of text, so the message was wrapped and not cut at the edge.
    EXPECT_GT(red->max.y - red->min.y, ImGui::GetTextLineHeight() * 2);
}

TEST_F(Desk, SystemDefaultKeepsNoPlayerAndOpensAgain) {
    open(2);
    const auto opener = install_fake(bin, "xdg-open");
    app->preferences.video_launch_mode = ui::VideoLaunchMode::SystemDefault;
    app->controller.slide_videos[0] = SlideVideo{rig.scratch.write("clip.mp4", "x").string(), true};
    // No process has this id, so the first round passes the comparison below.
    int last_pid = -1;
    for (int round = 0; round < 2; ++round) {
        std::filesystem::remove(opener.string() + ".args");
        press_v();
        EXPECT_FALSE(app->video_player);
        EXPECT_FALSE(app->video_error);
        const auto recorded = wait_record(opener);
        ASSERT_TRUE(recorded);
        // A new id shows that the second press started another process and that the first record
        // was not read again.
        EXPECT_NE(recorded->pid, last_pid);
        last_pid = recorded->pid;
        EXPECT_TRUE(gone_within(recorded->pid));
    }
}

}  // namespace
}  // namespace pralune::test
