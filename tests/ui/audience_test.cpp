// The shortcut keys and audience commands of the input step, the keys of the audience
// window, and what the audience window draws, without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "draw_probe.h"
#include "ui/audience_window.h"
#include "ui_rig.h"

namespace pralune::test {
namespace {

using platform::Key;
using platform::KeyPress;
using Commands = std::vector<ui::AudienceCommand>;
constexpr auto NEXT = ui::AudienceCommand::Next;
constexpr auto PREV = ui::AudienceCommand::Previous;
constexpr auto PRESENT = ui::AudienceCommand::TogglePresenting;
constexpr auto LOGO = ui::AudienceCommand::ToggleLogo;
constexpr auto CLOSE = ui::AudienceCommand::Close;

// A repeat the keyboard sends while the key is held.
constexpr KeyPress held(Key key) { return KeyPress{key, true}; }

// A loaded deck of three pages on the first of two playlist entries.
struct DeckRig : AppRig {
    // The deck is opened through the App first and the playlist set by hand only afterwards,
    // because its first entry is read from current_path, which must hold a value by then. Index 0
    // leaves next.pdf as the entry that follows. A test so starts on page 0 of pages 0 to 2, and
    // what sent() returns for the setup is thrown away.
    DeckRig() {
        create({"pralune", "--pdf", pdf("deck.pdf")});
        deliver_open(3);
        frame(10ms);
        app->controller.playlist = {*app->controller.current_path, pdf("next.pdf")};
        app->controller.current_index = 0;
        (void)sent();
    }
    // Replaces the whole list under the queue's lock instead of pushing one command at a time, so
    // that a row's commands are exactly what the next frame finds.
    void queue(Commands codes) {
        auto guard = app->audience_queue->mutex.lock();
        app->audience_queue->commands = std::move(codes);
    }
};

// One row is a starting state, the input of a single frame and the state expected after it. The
// fields up to player are input, those from page on are expectations. Rows fill them by position,
// so a field added in the middle shifts the meaning of the rows: a tail of false, false, 0, false,
// true reads as not typing, no player, page 0, not black, but white. Pages count from 0, and page
// is not compared where loads_next is set.
struct InputRow {
    const char* name;
    std::function<void(DeckRig&)> before;
    std::vector<KeyPress> keys;
    Commands queued;
    bool typing = false;
    bool player = false;
    std::uint64_t page;
    bool black = false, white = false, logo = false;
    bool presenting = false;
    bool loads_next = false;
};

// Sets the page directly, so that the row's own keys and commands are the only steps its frame has
// to carry out.
void at_page(DeckRig& r, std::uint64_t page) { r.app->controller.current_page = page; }

// The page stays at 2 while the page count is 0, which tells the two directions apart: a step
// forward needs a document and leaves 2, a step back needs none and gives 1.
void no_document_at_page_2(DeckRig& r) {
    r.app->controller.loaded = false;
    r.app->controller.page_count = 0;
    at_page(r, 2);
}

// Each row runs its keys and queued commands through one frame of the App. The pairs of rows with
// the same keys in the other order pin that presses act one after another: left then right from
// page 0 ends on page 1, since left has nowhere to go, while right then left ends on page 0.
TEST(InputStep, KeysAndQueuedCommands) {
    const std::vector<InputRow> rows = {
        {"right steps to the next page", {}, {Key::ArrowRight}, {}, false, false, 1},
        {"space steps to the next page", {}, {Key::Space}, {}, false, false, 1},
        {"page down steps to the next page", {}, {Key::PageDown}, {}, false, false, 1},
        {"page up steps back", [](DeckRig& r) { at_page(r, 2); }, {Key::PageUp}, {}, false, false, 1},
        {"left on the first page stays", {}, {Key::ArrowLeft}, {}, false, false, 0},
        {"next on the last slide loads the next entry", [](DeckRig& r) { at_page(r, 2); }, {Key::ArrowRight}, {},
         false, false, 0, true, false, false, false, true},
        {"next on the last slide without next_loads_next_pdf does nothing",
         [](DeckRig& r) {
             // Page 2 is the last of the three, so a step forward can only go to the next playlist
             // entry, and the preference forbids that.
             at_page(r, 2);
             r.app->preferences.next_loads_next_pdf = false;
         },
         {Key::ArrowRight}, {}, false, false, 2},
        {"next on the last slide of the last entry does nothing",
         [](DeckRig& r) {
             at_page(r, 2);
             // Index 1 is the last of the two playlist entries, so there is nothing left to load
             // although the preference is untouched.
             r.app->controller.current_index = 1;
         },
         {Key::ArrowRight}, {}, false, false, 2},
        {"no document: next does nothing", no_document_at_page_2, {Key::ArrowRight}, {}, false, false, 2},
        {"no document: previous still steps back", no_document_at_page_2, {Key::ArrowLeft}, {}, false, false, 1},
        {"B then W in one frame leaves only white", {}, {Key::B, Key::W}, {}, false, false, 0, false, true},
        {"the logo key while black leaves only the logo", [](DeckRig& r) { r.app->controller.screen_black = true; },
         {Key::L}, {}, false, false, 0, false, false, true},
        {"B again switches black off and nothing else", [](DeckRig& r) { r.app->controller.screen_black = true; },
         {Key::B}, {}, false, false, 0},
        {"F5 starts presenting", {}, {Key::F5}, {}, false, false, 0, false, false, false, true},
        {"Escape ends presenting", [](DeckRig& r) { r.app->presenting = true; }, {Key::Escape}, {}, false, false, 0},
        {"while typing only Escape acts", [](DeckRig& r) { r.app->presenting = true; },
         {Key::B, Key::ArrowRight, Key::L, Key::F5, Key::Escape}, {}, true, false, 0},
        {"while typing F5 does not start presenting", {}, {Key::F5, Key::Space}, {}, true, false, 0},
        {"while typing page down and page up still step", {}, {Key::PageDown, Key::PageDown, Key::PageUp}, {}, true,
         false, 1},
        {"two presses of right in one frame step two pages", {}, {Key::ArrowRight, Key::ArrowRight}, {}, false, false, 2},
        {"presses act in arrival order: left on the first page, then right", {}, {Key::ArrowLeft, Key::ArrowRight}, {},
         false, false, 1},
        {"presses act in arrival order: right, then left", {}, {Key::ArrowRight, Key::ArrowLeft}, {}, false, false, 0},
        {"B twice in one frame is black on and off again", {}, {Key::B, Key::B}, {}, false, false, 0},
        {"F5 then Escape in one frame ends presenting", {}, {Key::F5, Key::Escape}, {}, false, false, 0},
        {"Escape then F5 in one frame presents", {}, {Key::Escape, Key::F5}, {}, false, false, 0, false, false, false,
         true},
        {"a held next key repeats the step", {}, {Key::PageDown, held(Key::PageDown)}, {}, false, false, 2},
        {"a held previous key repeats the step", [](DeckRig& r) { at_page(r, 2); }, {Key::ArrowLeft, held(Key::ArrowLeft)},
         {}, false, false, 0},
        {"held B toggles once", {}, {Key::B, held(Key::B), held(Key::B)}, {}, false, false, 0, true},
        {"repeats of the cut keys and F5 toggle nothing", {},
         {held(Key::B), held(Key::W), held(Key::L), held(Key::F5)}, {}, false, false, 0},
        {"queued commands apply in order", {}, {}, {NEXT, NEXT, LOGO, PRESENT}, false, false, 2, false, false, true,
         true},
        {"present twice is off again", {}, {}, {PRESENT, PRESENT}, false, false, 0},
        {"queued logo while white leaves only the logo", [](DeckRig& r) { r.app->controller.screen_white = true; }, {},
         {LOGO}, false, false, 0, false, false, true},
        {"queued close ends presenting", [](DeckRig& r) { r.app->presenting = true; }, {}, {CLOSE}, false, false, 0},
        {"while a player runs keys and every command but close are dropped, close acts",
         [](DeckRig& r) { r.app->presenting = true; }, {Key::ArrowRight, Key::B, Key::F5},
         {NEXT, PREV, PRESENT, LOGO, CLOSE}, false, true, 0},
        {"while a player runs the dropped commands are not deferred", [](DeckRig& r) { r.app->presenting = true; },
         {}, {NEXT, LOGO}, false, true, 0, false, false, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new rig for each row: pages, cut flags, queue and player state would otherwise carry
        // over into the next row.
        DeckRig rig;
        ui::App& app = *rig.app;
        if (row.before) row.before(rig);
        // Any running child process counts as a player here. The sleep outlasts the frame under
        // test and is killed below, so the row does not wait for it.
        if (row.player) app.video_player = start_player({"/bin/sleep", "30"});
        rig.queue(row.queued);
        const auto next_path = app.controller.playlist[1];
        platform::WindowInput input;
        // Keys and queued commands reach the App in the same frame, which lets a row check both
        // sources against a running player at once.
        input.keys_pressed = row.keys;
        input.text_input_active = row.typing;
        rig.frame(20ms, input);
        if (row.player) {
            // What was dropped stays dropped once the player is gone.
            app.video_player->kill();
            app.video_player.reset();
            // This frame has no keys and nothing new in the queue, so a page step or a logo that
            // shows up now could only come from input kept back while the player ran.
            rig.frame(30ms);
        }
        // Compared in both directions: a row that loads nothing also fails if the path changed to
        // the next entry.
        EXPECT_EQ(app.controller.current_path == next_path, row.loads_next);
        if (!row.loads_next) {
            EXPECT_EQ(app.controller.current_page, row.page);
        }
        EXPECT_EQ(app.controller.screen_black, row.black);
        EXPECT_EQ(app.controller.screen_white, row.white);
        EXPECT_EQ(app.controller.screen_logo, row.logo);
        EXPECT_EQ(app.presenting, row.presenting);
        // Some rows set presenting directly without a start time, so the frame itself has to bring
        // presenting_since in line with the flag, both when presenting goes on and when it ends.
        EXPECT_EQ(app.presenting_since.has_value(), row.presenting);
        // Holds for the player rows too: commands that are not carried out are removed from the
        // queue, not left for a later frame.
        EXPECT_TRUE(app.audience_queue->commands.empty());
    }
}

// The session file is written once the frame that shows the step is out, in the wake that
// frame asks for, and by the App as it goes when no wake came.
std::string session_page(const DeckRig& rig) {
    // The first line of the session file is the document's path, the second the page as text,
    // counted from 0. If the file is missing, both reads fail and the result is an empty string,
    // which equals no page number.
    std::ifstream session(rig.session_file());
    std::string path, page;
    std::getline(session, path);
    std::getline(session, page);
    return page;
}

TEST(InputStep, PageStepAsksForTheNeighboursTheTextAndSavesTheSessionRightAfterItsFrame) {
    DeckRig rig;
    platform::WindowInput input;
    input.keys_pressed = {Key::ArrowRight};
    // Forgets the wakes of the setup, so that the one found below was asked for by the frame of
    // the step.
    rig.port.clear();
    rig.frame(20ms, input);
    bool text_asked = false;
    for (const auto& c : rig.sent()) {
        // The step goes from page 0 to page 1, so the text request must name page 1; other
        // commands sent in that frame are passed over.
        if (auto* t = std::get_if<render_command::ExtractText>(&c)) text_asked = text_asked || t->page == 1;
    }
    EXPECT_TRUE(text_asked);
    EXPECT_EQ(session_page(rig), "0") << "written inside the frame of the turn";
    // The wake is asked for at the frame's own time point: it is served before any later frame.
    const auto& wakes = rig.port.wakes;
    EXPECT_NE(std::find(wakes.begin(), wakes.end(), rig.start + 20ms), wakes.end());
    // The wake writes the file, without another frame: the page on disk goes from 0 to 1 here.
    rig.app->wake(rig.port, rig.start + 21ms);
    EXPECT_EQ(session_page(rig), "1");

    // The same input is a second press and steps to page 2. No wake follows it, so the 2 on disk
    // can only come from the App's destruction.
    rig.frame(30ms, input);
    rig.app.reset();
    EXPECT_EQ(session_page(rig), "2");
}

// Closing the window ends the session, and a save still pending from the step must not bring its
// file back. Both orders are run, because the save may be pending already when the close arrives
// or arise in the very same frame.
TEST(InputStep, AStepInTheFrameThatClosesTheWindowWritesNoSessionFile) {
    for (const bool same_input : {true, false}) {
        SCOPED_TRACE(same_input ? "the key and the close in one frame" : "the close in the frame after the key");
        DeckRig rig;
        platform::WindowInput input;
        input.keys_pressed = {Key::ArrowRight};
        input.close_requested = same_input;
        rig.frame(20ms, input);
        if (!same_input) {
            // A separate input without the key: reusing the first one would step another page in
            // the closing frame.
            platform::WindowInput close;
            close.close_requested = true;
            rig.frame(30ms, close);
        }
        // The two ways a pending save is written in the test above, the wake and the destruction
        // of the App, are both tried before looking for the file.
        rig.app->wake(rig.port, rig.start + 40ms);
        rig.app.reset();
        EXPECT_FALSE(std::filesystem::exists(rig.session_file()));
    }
}

// Throws while holding the lock, as a failed holder would.
void poison(ui::AudienceQueue& queue) {
    try {
        auto guard = queue.mutex.lock();
        // The guard is still alive here, so it is the unwinding that releases the lock, and this
        // is what marks the mutex as poisoned. The handler below swallows the exception, and the
        // test goes on with the queue in that state.
        throw std::runtime_error("holder failed");
    } catch (const std::runtime_error&) {
    }
}

TEST(InputStep, PoisonedQueueIsNeverDrainedButTheKeysStillWork) {
    DeckRig rig;
    ui::App& app = *rig.app;
    // Queued before the poisoning, so that there is something a frame could wrongly drain: had it
    // done so, the page would be 2 and the list empty.
    rig.queue({NEXT, NEXT});
    poison(*app.audience_queue);
    ASSERT_TRUE(app.audience_queue->mutex.poisoned());
    rig.frame(20ms);
    EXPECT_EQ(app.controller.current_page, 0u);
    EXPECT_EQ(app.audience_queue->commands.size(), 2u);
    ui::push_audience_command(app.audience_queue, PREV);
    EXPECT_EQ(app.audience_queue->commands.size(), 2u);  // the push is dropped
    platform::WindowInput input;
    input.keys_pressed = {Key::ArrowRight};
    rig.frame(30ms, input);
    // Page 1 is the key's step alone. Were the two queued steps applied as well, the page would be
    // capped at 2.
    EXPECT_EQ(app.controller.current_page, 1u);
}

TEST(InputStep, ARepeatOfVNeitherStopsNorStartsTheVideo) {
    DeckRig rig;
    ui::App& app = *rig.app;
    app.video_player = start_player({"/bin/sleep", "30"});
    const int pid = app.video_player->pid();
    platform::WindowInput input;
    // Two repeats, not one: if each toggled the video, the first would stop it and the second
    // start it again, and a check for a running player alone would see no difference. The process
    // id gives that away.
    input.keys_pressed = {held(Key::V), held(Key::V)};
    rig.frame(20ms, input);
    ASSERT_TRUE(app.video_player);
    EXPECT_EQ(app.video_player->pid(), pid);
    // A real press does stop the player, which shows that the key was bound and the repeats were
    // ignored for being repeats.
    input.keys_pressed = {Key::V};
    rig.frame(30ms, input);
    EXPECT_FALSE(app.video_player);
}

// Two presses of Right in the audience window between two of its frames: both are queued
// and the main window's next frame steps twice.
TEST(InputStep, TwoPressesInTheAudienceWindowStepTwoPages) {
    DeckRig rig;
    ui::App& app = *rig.app;
    app.presenting = true;
    // Clears what the setup recorded, so that the one secondary window counted below belongs to
    // the presenting frame.
    rig.port.clear();
    rig.frame(20ms);
    ASSERT_EQ(rig.port.secondaries.size(), 1u);
    platform::WindowInput input;
    input.keys_pressed = {Key::ArrowRight, Key::ArrowRight};
    ImGui::NewFrame();
    // Calls the draw function the App handed over for the audience window, inside a GUI frame of
    // its own because it builds GUI content. The presses only land in the shared queue here; the
    // page moves when the main window's next frame drains it.
    rig.port.secondaries[0].draw(input);
    ImGui::Render();
    rig.frame(30ms);
    EXPECT_EQ(app.controller.current_page, 2u);
}

// Checks the translation from input to commands alone, without a window or a queue. Presses give
// their commands in arrival order, and a close request adds its own after them, so Escape together
// with a close request gives CLOSE twice. Repeats count only for the navigation keys, and the
// guard holds back F5 and the logo key but not navigation or closing.
TEST(AudienceKeys, CodesInPushOrder) {
    struct Row {
        const char* name;
        std::vector<KeyPress> keys;
        bool close = false;
        bool guard = false;
        Key logo_key = Key::L;
        Commands codes;
    };
    const std::vector<Row> rows = {
        {"right", {Key::ArrowRight}, false, false, Key::L, {NEXT}},
        {"page down", {Key::PageDown}, false, false, Key::L, {NEXT}},
        {"space", {Key::Space}, false, false, Key::L, {NEXT}},
        {"every press pushes its command", {Key::ArrowRight, Key::Space, Key::ArrowRight}, false, false, Key::L,
         {NEXT, NEXT, NEXT}},
        {"two presses of page up push twice", {Key::PageUp, Key::PageUp}, false, false, Key::L, {PREV, PREV}},
        {"a held next key repeats", {Key::ArrowRight, held(Key::ArrowRight), held(Key::ArrowRight)}, false, false, Key::L,
         {NEXT, NEXT, NEXT}},
        {"repeats of F5 and the logo key push nothing", {held(Key::F5), held(Key::L)}, false, false, Key::L, {}},
        {"F5 and the logo key pushed on the press alone", {Key::F5, held(Key::F5), Key::L, held(Key::L)}, false, false,
         Key::L, {PRESENT, LOGO}},
        {"left", {Key::ArrowLeft}, false, false, Key::L, {PREV}},
        {"page up", {Key::PageUp}, false, false, Key::L, {PREV}},
        {"F5", {Key::F5}, false, false, Key::L, {PRESENT}},
        {"F5 under the guard", {Key::F5}, false, true, Key::L, {}},
        {"logo key", {Key::L}, false, false, Key::L, {LOGO}},
        {"logo key under the guard", {Key::L}, false, true, Key::L, {}},
        {"another logo key", {Key::K, Key::L}, false, false, Key::K, {LOGO}},
        {"black and white keys give nothing", {Key::B, Key::W}, false, false, Key::L, {}},
        {"escape", {Key::Escape}, false, false, Key::L, {CLOSE}},
        {"close request", {}, true, false, Key::L, {CLOSE}},
        {"navigation acts under the guard", {Key::ArrowLeft, Key::Escape}, false, true, Key::L, {PREV, CLOSE}},
        {"all at once, in arrival order", {Key::ArrowLeft, Key::ArrowRight, Key::L, Key::F5, Key::Escape}, true, false,
         Key::L, {PREV, NEXT, LOGO, PRESENT, CLOSE, CLOSE}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        platform::WindowInput input;
        input.keys_pressed = row.keys;
        input.close_requested = row.close;
        EXPECT_EQ(ui::audience_commands(input, row.logo_key, row.guard), row.codes);
    }
}

// One frame of the audience window in a headless GUI context of the given size.
struct AudienceFrame {
    // Declared first and so destroyed last: the GUI context outlives the textures and the queue
    // below.
    HeadlessGui gui;
    ui::SharedAudienceQueue queue = std::make_shared<ui::AudienceQueue>();
    std::shared_ptr<platform::GuiTexture> page = std::make_shared<platform::GuiTexture>(7, 1600, 900, "page_0", nullptr);
    std::shared_ptr<platform::GuiTexture> logo = std::make_shared<platform::GuiTexture>(8, 400, 400, "logo_screen", nullptr);

    // The default size is the 1600 by 900 page plus a margin of 8 on each side, so the page is
    // drawn at its own size.
    explicit AudienceFrame(ImVec2 size = ImVec2(1616, 916)) { ImGui::GetIO().DisplaySize = size; }
    // Each call gives a new view over the same page and queue, so a test can change its copy
    // freely and still find the pushed commands in the one queue.
    ui::AudienceView view() {
        ui::AudienceView v;
        v.page_texture = page;
        v.queue = queue;
        return v;
    }
    void draw(const ui::AudienceView& v, platform::WindowInput input = {}) {
        ImGui::NewFrame();
        ui::audience_viewport_ui(v, input);
        ImGui::Render();
    }
};

constexpr const char* PANEL = "##central_panel";
const ImU32 PEN_RED = IM_COL32(255, 0, 0, 255);
const ImU32 LASER = IM_COL32(219, 0, 0, 180);
const ImU32 WHITE = IM_COL32(255, 255, 255, 255);
const ImU32 BLACK = IM_COL32(0, 0, 0, 255);

// Pins which screen wins when several flags or pictures compete: black goes before white, either
// hides the slide, and a logo without its picture, like a missing page, leaves plain black.
TEST(AudienceWindow, ScreensOfTheCutFlags) {
    struct Row {
        const char* name;
        bool black, white, logo, has_logo, has_page;
        ImU32 fill;
        bool page_drawn, logo_drawn;
    };
    const std::vector<Row> rows = {
        {"slide", false, false, false, false, true, BLACK, true, false},
        {"black", true, false, false, false, true, BLACK, false, false},
        {"white", false, true, false, true, true, WHITE, false, false},
        {"black and white is black", true, true, false, false, true, BLACK, false, false},
        {"logo", false, false, true, true, true, BLACK, false, true},
        {"logo without a logo picture is black", false, false, true, false, true, BLACK, false, false},
        {"no page yet", false, false, false, false, false, BLACK, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AudienceFrame f;
        ui::AudienceView v = f.view();
        v.black = row.black;
        v.white = row.white;
        v.logo = row.logo;
        if (row.has_logo) v.logo_texture = f.logo;
        if (!row.has_page) v.page_texture.reset();
        f.draw(v);
        // The window is cleared to the fill; the panel does not lay it again under the slide.
        EXPECT_EQ(ui::to_u32(ui::audience_fill(v)), row.fill);
        const auto layer = drawn_in(PANEL, row.fill);
        // Only a shape spanning the full 1616 points, with half a point of slack at each edge,
        // counts as a laid fill. A smaller shape of the same colour, such as something inside the
        // margin, does not fail the row.
        EXPECT_FALSE(layer && layer->min.x <= 0.5f && layer->max.x >= 1615.5f);
        EXPECT_EQ(draws_texture(PANEL, f.page->gui_id()), row.page_drawn);
        EXPECT_EQ(draws_texture(PANEL, f.logo->gui_id()), row.logo_drawn);
    }
}

TEST(AudienceWindow, LogoAndPageAreFittedAndCentredInsideTheMargin) {
    AudienceFrame f(ImVec2(1920, 1080));
    ui::AudienceView v = f.view();
    v.logo = true;
    v.logo_texture = f.logo;
    ImGui::NewFrame();
    ImGui::Begin("probe");
    ImGui::SetCursorScreenPos(ImVec2(8, 8));
    const ui::SlideRect logo = ui::audience_slide_image(f.logo, ImVec2(1904, 1064));
    // Back to the same corner, so that both pictures are fitted into the same area, 1904 by 1064
    // at (8, 8).
    ImGui::SetCursorScreenPos(ImVec2(8, 8));
    const ui::SlideRect page = ui::audience_slide_image(f.page, ImVec2(1904, 1064));
    ImGui::End();
    ImGui::Render();
    // The square logo touches the top and bottom of the area, the wide page its sides.
    EXPECT_FLOAT_EQ(logo.height, 1064);
    EXPECT_FLOAT_EQ(logo.width, 1064);
    // The square leaves 1904 - 1064 = 840 points free across, half on each side, so its left edge
    // is at 8 + 420 = 428.
    EXPECT_FLOAT_EQ(logo.left, 8 + (1904 - 1064) / 2.0f);
    EXPECT_FLOAT_EQ(logo.top, 8);
    // The smaller of the two scales decides: 1904 / 1600 is 1.19 and 1064 / 900 is about 1.182, so
    // the height is filled and the width comes to about 1891.6.
    EXPECT_FLOAT_EQ(page.width, 1064 * 1600 / 900.0f);
    EXPECT_FLOAT_EQ(page.height, 1064);
}

TEST(AudienceWindow, CanvasPaintsStrokesLiveStrokeAndLaser) {
    AudienceFrame f(ImVec2(1920, 1080));
    // Points are fractions of the picture, not of the window. With the picture at (160, 90) and
    // 1600 by 900 in size, (0.1, 0.2) lands at 160 + 160 = 320 and 90 + 180 = 270. The expected
    // positions below all follow from this.
    const std::vector<PenStroke> strokes = {PenStroke{{{0.25f, 0.5f}}},  // a click: not painted
                                            PenStroke{{{0.1f, 0.2f}, {0.4f, 0.2f}}}};
    const std::vector<SlidePoint> live = {{0.6f, 0.8f}, {0.9f, 0.8f}};
    ImGui::NewFrame();
    ImGui::Begin("canvas", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::SetWindowPos(ImVec2(0, 0));
    ImGui::SetWindowSize(ImVec2(1920, 1080));
    // The area has the page's own size, so the fitted picture fills it exactly and its corner is
    // the cursor position set here.
    ImGui::SetCursorScreenPos(ImVec2(160, 90));
    const ui::SlideRect r = ui::audience_canvas(f.page, ImVec2(1600, 900), strokes, live, SlidePoint{0.5f, 0.5f});
    ImGui::End();
    ImGui::Render();
    EXPECT_FLOAT_EQ(r.left, 160);
    EXPECT_FLOAT_EQ(r.top, 90);
    EXPECT_FLOAT_EQ(r.width, 1600);

    // The laser disc: centred at (960, 540), radius 12, straight red at alpha 180.
    const auto laser = drawn_in("canvas", LASER);
    ASSERT_TRUE(laser);
    EXPECT_NEAR(laser->centre_x(), 960, 0.6);
    EXPECT_NEAR(laser->centre_y(), 540, 0.6);
    EXPECT_NEAR(laser->max.x - laser->min.x, 24, 1.5);

    // The two-point stroke from (320, 270) to (800, 270).
    const auto stroke = drawn_in("canvas", PEN_RED, DrawnArea{{300, 250}, {820, 290}});
    ASSERT_TRUE(stroke);
    EXPECT_NEAR(stroke->min.x, 320, 3.5);
    EXPECT_NEAR(stroke->max.x, 800, 3.5);
    // 5 points wide; the line's quads reach one point past each edge for anti-aliasing.
    EXPECT_NEAR(stroke->max.y - stroke->min.y, 5.0f + 2.0f, 0.5f);
    // The live stroke from (1120, 810) to (1600, 810).
    const auto painted_live = drawn_in("canvas", PEN_RED, DrawnArea{{1100, 790}, {1620, 830}});
    ASSERT_TRUE(painted_live);
    EXPECT_NEAR(painted_live->max.x, 1600, 3.5);
    // Nothing red at the single point (560, 540).
    EXPECT_FALSE(drawn_in("canvas", PEN_RED, DrawnArea{{540, 520}, {580, 560}}));
}

TEST(AudienceWindow, ViewportPushesItsKeysAndTheGuardHoldsF5AndTheLogoKey) {
    AudienceFrame f;
    ui::AudienceView v = f.view();
    // This flag is the guard: while it is set, F5 and the logo key are held back and only the page
    // step gets through.
    v.just_started = true;
    platform::WindowInput input;
    input.keys_pressed = {Key::F5, Key::L, Key::PageDown};
    f.draw(v, input);
    EXPECT_EQ(f.queue->commands, (Commands{NEXT}));
    v.just_started = false;
    f.draw(v, input);
    // The queue is not emptied between the two draws, so the list is the first frame's NEXT
    // followed by the three commands of the second, in the order of the presses.
    EXPECT_EQ(f.queue->commands, (Commands{NEXT, PRESENT, LOGO, NEXT}));
}

// The content key stands for the picture on screen: equal keys mean that nothing visible changed,
// and no key means that the window has to be drawn on each frame. Something visible that is left
// out of the key would go unnoticed when it changes.
TEST(AudienceWindow, ContentKeyFollowsWhatTheWindowShows) {
    AudienceFrame f;
    const ui::AudienceView base = f.view();
    const auto key = ui::audience_content_key(base);
    ASSERT_TRUE(key);
    // A second view built from the same textures gives the same key, so the key depends on the
    // content and not on which view object holds it.
    EXPECT_EQ(ui::audience_content_key(f.view()), key);
    auto with = [&](auto change) {
        // Each change is made to a fresh copy of the base view, so the changes do not add up and
        // each comparison tests one difference.
        ui::AudienceView v = base;
        change(v);
        return ui::audience_content_key(v);
    };
    EXPECT_NE(with([](auto& v) { v.laser = SlidePoint{0.5f, 0.5f}; }), key);
    EXPECT_NE(with([](auto& v) { v.current_stroke = {{0.5f, 0.5f}}; }), key);
    EXPECT_NE(with([](auto& v) { v.strokes = {PenStroke{{{0.1f, 0.1f}, {0.2f, 0.2f}}}}; }), key);
    EXPECT_NE(with([&](auto& v) { v.page_texture = f.logo; }), key);
    // A page of another document whose texture got the freed id of the old one.
    EXPECT_NE(with([&](auto& v) {
                  // Id, size and name are those of the first page; only the last argument differs,
                  // and that alone has to change the key.
                  v.page_texture = std::make_shared<platform::GuiTexture>(7, 1600, 900, "page_0", nullptr, 99);
              }),
              key);
    EXPECT_NE(with([](auto& v) { v.black = true; }), key);
    EXPECT_NE(with([](auto& v) { v.white = true; }), with([](auto& v) { v.black = true; }));
    // Keys and the guard change nothing on screen.
    EXPECT_EQ(with([](auto& v) { v.just_started = true; }), key);
    // The spinner turns: drawn on every frame.
    EXPECT_FALSE(with([](auto& v) { v.page_texture.reset(); }));
    // Black covers the place of the missing page, so no spinner turns and the picture is still:
    // there is a key again.
    EXPECT_TRUE(with([](auto& v) {
        v.page_texture.reset();
        v.black = true;
    }));
}

TEST(AudienceWindow, ShownWhilePresentingWithAKeyAndASpinnerRepaint) {
    DeckRig rig;
    ui::App& app = *rig.app;
    app.presenting = true;
    rig.port.clear();
    rig.frame(20ms);
    ASSERT_EQ(rig.port.secondaries.size(), 1u);
    EXPECT_FALSE(rig.port.secondaries[0].content);  // page 0 is not rendered yet
    // Without a page the spinner has to keep turning, so the App must ask for another frame by
    // itself, 33 ms later, about 30 a second.
    EXPECT_NE(std::find(rig.port.repaints_after.begin(), rig.port.repaints_after.end(), 33ms),
              rig.port.repaints_after.end());
    // With page 0 delivered the spinner gives way to a still picture, and the next frame passes a
    // content key along.
    rig.deliver_page(0);
    rig.port.clear();
    rig.frame(30ms);
    ASSERT_EQ(rig.port.secondaries.size(), 1u);
    EXPECT_TRUE(rig.port.secondaries[0].content);
    EXPECT_EQ(rig.port.secondaries[0].key, "audience_view");
    EXPECT_EQ(rig.port.secondaries[0].background, (std::array<std::uint8_t, 3>{0, 0, 0}));
    // Switched directly on the controller: the next frame alone must carry the new fill to the
    // window as its background, since the panel does not paint it.
    app.controller.screen_white = true;
    rig.port.clear();
    rig.frame(40ms);
    ASSERT_EQ(rig.port.secondaries.size(), 1u);
    EXPECT_EQ(rig.port.secondaries[0].background, (std::array<std::uint8_t, 3>{255, 255, 255}));
}

}  // namespace
}  // namespace pralune::test
