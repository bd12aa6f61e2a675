/*
 * Runs the application one frame at a time through AppRig, with no real window, and checks the
 * app's own fields together with what the fake port was asked for. A test creates the app, sends
 * results or input, and then runs a frame, because results are taken in by a frame and not when
 * they are sent. Frame times are offsets from rig.start, which lets the tests stand exactly on a
 * time limit and just past it. The port keeps its records from frame to frame, so tests clear it
 * before a step whose requests must be seen alone. The video player tests start real processes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <fmt/format.h>
#include <imgui_internal.h>

#include "platform/image_file.h"
#include "platform/siphash.h"
#include "ui/path_hash.h"
#include "ui/playlist_ops.h"
#include "ui_rig.h"

namespace pralune::test {
namespace {

using platform::ViewportCommand;

// Tells only that the command was asked for at some time since the port was last cleared, not how
// often; a test that needs "once" counts the commands itself.
bool has_command(const FakePort& port, ViewportCommand c) {
    return std::find(port.commands.begin(), port.commands.end(), c) != port.commands.end();
}

// Width and height differ, so a file written with the two swapped would show when it is read back.
platform::Screenshot grey_shot() {
    platform::Screenshot shot;
    shot.width = 4;
    shot.height = 2;
    shot.rgba.assign(4 * 2 * 4, 128);
    return shot;
}

// A QA run with a loaded deck whose current page is cached.
struct QaRig : AppRig {
    // The order matters: the open result is taken in by the frame at 10 ms, and only then is page
    // 0 sent and cached by the frame at 20 ms. The port is cleared last so that requests made
    // during this setup don't count in the tests.
    explicit QaRig(const std::string& out) {
        create({"pralune", "--pdf", pdf("deck.pdf"), "--qa-capture", out});
        deliver_open(3);
        frame(10ms);
        deliver_page(0);
        frame(20ms);
        port.clear();
    }
};

TEST(QaCapture, ScreenshotIsAskedOnceStrictlyAfterFourSeconds) {
    ScratchDir out;
    QaRig rig((out.path() / "shot.png").string());
    rig.frame(4s);
    EXPECT_FALSE(has_command(rig.port, ViewportCommand::Screenshot));
    // Nothing else happens while the capture waits, so the app itself has to ask for the next
    // frame; otherwise the moment after 4 s might never be looked at.
    EXPECT_TRUE(rig.port.asked_busy_repaint());
    rig.frame(4s + 1ns);
    EXPECT_EQ(std::count(rig.port.commands.begin(), rig.port.commands.end(), ViewportCommand::Screenshot), 1);
    rig.frame(5s);
    // The port was not cleared in between, so the count covers the frames at 4 s, 4 s + 1 ns and 5
    // s together; a second request in the last one would make it 2.
    EXPECT_EQ(std::count(rig.port.commands.begin(), rig.port.commands.end(), ViewportCommand::Screenshot), 1);
}

TEST(QaCapture, ScreenshotIsWrittenThenTheWindowCloses) {
    ScratchDir out;
    const auto path = out.path() / "shot.png";
    QaRig rig(path.string());
    // Checked first, so that the file's absence after the capture proves that it was removed and
    // not that it was never there.
    ASSERT_TRUE(std::filesystem::exists(rig.session_file()));
    platform::WindowInput input;
    // The picture comes as part of a frame's input. No frame has run past 4 s before this one, and
    // the picture is still taken, written and followed by the close command.
    input.screenshot = grey_shot();
    rig.frame(5s, input);
    EXPECT_TRUE(has_command(rig.port, ViewportCommand::Close));
    // The window closes, so no file may claim a presentation is running.
    EXPECT_FALSE(std::filesystem::exists(rig.session_file()));
    EXPECT_TRUE(rig.app->services.qa_outcome->written);
    auto back = platform::read_image_file(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 4u);
    EXPECT_EQ(back->height, 2u);
}

TEST(QaCapture, FailedWriteIsReportedAsAFailure) {
    // Two ways for the write to fail: a folder that does not exist, and a file ending that names
    // no image format.
    for (const char* name : {"missing/dir/shot.png", "shot.unknown"}) {
        ScratchDir out;
        QaRig rig((out.path() / name).string());
        platform::WindowInput input;
        input.screenshot = grey_shot();
        rig.frame(5s, input);
        // The window closes after a failed write too, so an unattended run ends; the outcome is
        // what tells the two endings apart.
        EXPECT_TRUE(has_command(rig.port, ViewportCommand::Close)) << name;
        EXPECT_FALSE(rig.app->services.qa_outcome->written) << name;
        ASSERT_TRUE(rig.app->services.qa_outcome->failure) << name;
        // Only the start of the message, up to the path and the colon, is compared, because the
        // reason after it depends on what went wrong.
        EXPECT_TRUE(rig.app->services.qa_outcome->failure->starts_with("QA capture: the screenshot could not be written to " +
                                                                       (out.path() / name).string() + ": "))
            << *rig.app->services.qa_outcome->failure;
    }
}

TEST(QaCapture, CaptureThatCannotHappenEndsAfterTheDeadline) {
    ScratchDir out;
    AppRig rig;
    // Built from services and not with rig.create, because the shorter deadline has to be in place
    // before create_app takes the services over.
    auto services = rig.services({"pralune", "--pdf", rig.pdf("broken.pdf"), "--qa-capture", (out.path() / "s.png").string()});
    services.qa_deadline = 10s;
    rig.app = ui::create_app(std::move(services), rig.start);
    (void)rig.results->send(render_result::Failed{"Failed to open", rig.app->controller.generation});
    rig.frame(10s);
    EXPECT_FALSE(has_command(rig.port, ViewportCommand::Close));
    // The limit is strict: at exactly 10 s the run still waits, and one millisecond later it ends.
    // The outcome then carries the text of the failed opening, which is the reason no page could
    // be captured.
    rig.frame(10s + 1ms);
    EXPECT_TRUE(has_command(rig.port, ViewportCommand::Close));
    ASSERT_TRUE(rig.app->services.qa_outcome->failure);
    EXPECT_NE(rig.app->services.qa_outcome->failure->find("Failed to open"), std::string::npos);
}

TEST(QaCapture, ScreenshotThatNeverArrivesEndsAtTheDeadline) {
    ScratchDir out;
    QaRig rig((out.path() / "shot.png").string());
    rig.frame(5s);
    ASSERT_TRUE(has_command(rig.port, ViewportCommand::Screenshot));
    // The 30 s count from the start of the run and not from the request made at 5 s, or the close
    // would be due only after 35 s.
    rig.frame(30s);
    EXPECT_FALSE(has_command(rig.port, ViewportCommand::Close));
    // The session file has to live as long as the window does: it is still there at exactly 30 s
    // and goes in the same frame that asks for the close.
    ASSERT_TRUE(std::filesystem::exists(rig.session_file()));
    rig.frame(30s + 1ms);
    EXPECT_TRUE(has_command(rig.port, ViewportCommand::Close));
    EXPECT_FALSE(std::filesystem::exists(rig.session_file()));
    ASSERT_TRUE(rig.app->services.qa_outcome->failure);
    EXPECT_EQ(*rig.app->services.qa_outcome->failure, "QA capture: no screenshot arrived within 30 s");
    EXPECT_FALSE(rig.app->services.qa_outcome->written);
}

struct Span {
    float top = 0, bottom = 0;
    float height() const { return bottom - top; }
};
// A window that ImGui doesn't know gives a span from 0 to 0, so a panel that was not drawn shows
// up as one without height.
Span window_span(const char* name) {
    const ImGuiWindow* w = ImGui::FindWindowByName(name);
    return w ? Span{w->Pos.y, w->Pos.y + w->Size.y} : Span{};
}

TEST(Panels, TopAndBottomPanelsHaveTheirHeightFromTheFirstFrameAndNeverOverlap) {
    AppRig rig;
    rig.create();
    std::vector<Span> headers;
    // The checks start with i = 0 because a panel that took its height from the frame before would
    // have none to take there. Each bottom must equal the next top, so the four panels fill the
    // height from 0 to 844 without gap or overlap.
    for (int i = 0; i < 3; ++i) {
        rig.frame(10ms * (i + 1));
        const Span strip = window_span("##update_strip"), header = window_span("##header"),
                   central = window_span("##central_panel"), status = window_span("##status_bar");
        EXPECT_EQ(strip.top, 0.0f) << i;
        EXPECT_EQ(strip.bottom, header.top) << i;
        EXPECT_EQ(header.bottom, central.top) << i;
        EXPECT_EQ(central.bottom, status.top) << i;
        EXPECT_EQ(status.bottom, 844.0f) << i;
        EXPECT_GT(status.height(), 2 * ImGui::GetTextLineHeight()) << i;  // badges and the footer
        headers.push_back(header);
    }
    EXPECT_GT(headers[0].height(), 60.0f);  // the brand row and the chips
    // The first and the third frame must agree, otherwise the header would visibly jump after the
    // start.
    EXPECT_EQ(headers[0].height(), headers[2].height());
}

TEST(Panels, ThinPanelIsNoHigherThanItsContentAndAChangeAsksForAFrame) {
    HeadlessGui gui;
    // Lives outside the loop because it carries the measured heights from one frame to the next,
    // while the layout is built anew in each.
    ui::PanelMemory memory;
    const ui::SidePanel thin{"##thin", ui::Side::Top, ui::PanelStyle{ui::Margins{0, 0, 2, 2}, std::nullopt, std::nullopt}, 1};
    const ui::SidePanel below{"##below", ui::Side::Top, ui::PanelStyle{ui::Margins{0, 0, 2, 2}, std::nullopt, std::nullopt}, 1};
    // Margins add 2 + 2, so the panel is 14 high in the first two frames. In the third the content
    // is already 16 but the panel still 14, and settled() is false; in the fourth it is 20 and
    // settled again.
    for (float content : {10.0f, 10.0f, 16.0f, 16.0f}) {
        ImGui::NewFrame();
        ui::PanelLayout layout(memory, ImVec2(0, 0), ImVec2(400, 300));
        layout.side(thin, [&] { ImGui::Dummy(ImVec2(10, content)); });
        layout.side(below, [] { ImGui::Dummy(ImVec2(10, 10)); });
        const bool settled = layout.settled();
        ImGui::Render();
        // The first frame is measured; a later change shows from the next frame, which it asks for.
        const bool changed = content == 16.0f && window_span("##thin").height() == 14.0f;
        EXPECT_EQ(settled, !changed) << content;
        EXPECT_EQ(window_span("##thin").height(), changed ? 14.0f : content + 4) << content;
        // The second panel is placed by the height the first one really has in this frame, so the
        // two don't overlap even while that height is late.
        EXPECT_EQ(window_span("##below").top, window_span("##thin").bottom) << content;
    }
}

TEST(CloseRequest, DeletesTheSessionFile) {
    AppRig rig;
    rig.create({"pralune", "--pdf", rig.pdf("deck.pdf")});
    ASSERT_TRUE(std::filesystem::exists(rig.session_file()));
    platform::WindowInput input;
    // The request arrives as input, and the file must be gone after that same frame, since no
    // further one may follow.
    input.close_requested = true;
    rig.frame(1s, input);
    EXPECT_FALSE(std::filesystem::exists(rig.session_file()));
}

TEST(UpdateCheck, FinishedCheckSetsTheStatusText) {
    update::Release release;
    release.version = "v3.3.0 (build 1300)";
    const struct {
        update::UpdateStatus status;
        const char* text;
        bool newer;
    } cases[] = {
        {update::UpdateStatus::up_to_date(), "Você está usando a versão atual.", false},
        {update::UpdateStatus::failed("Sem conexão"), "Sem conexão", false},
        {update::UpdateStatus::newer(release), "Nova versão: v3.3.0 (build 1300)", true},
    };
    // A fresh rig for each case, because a status that has been taken in ends the receiver, and
    // newer_release would carry over to the next case.
    for (const auto& c : cases) {
        AppRig rig;
        ui::App& app = rig.create();
        rig.frame(10ms);
        // While a check is running the app asks for frames so that it can look for the result.
        // Once the result is in, the receiver is dropped and the last lines of the loop expect
        // these requests to stop.
        EXPECT_TRUE(rig.port.asked_busy_repaint());
        EXPECT_EQ(app.status_text, "Verificando atualizações…");
        (void)rig.update_senders.back().send(c.status);
        rig.frame(20ms);
        EXPECT_FALSE(app.update_receiver);
        EXPECT_EQ(app.status_text, c.text);
        EXPECT_EQ(app.newer_release.has_value(), c.newer);
        rig.port.clear();
        rig.frame(30ms);
        EXPECT_FALSE(rig.port.asked_busy_repaint());
    }
}

TEST(UpdateCheck, ChannelClosedWithoutStatusCountsAsFailed) {
    AppRig rig;
    ui::App& app = rig.create();
    // Dropping the sender closes the channel, which the receiver can tell from a channel that is
    // still empty. Without that difference the app would wait for this check forever.
    rig.update_senders.clear();  // the check's thread ended without a word
    rig.frame(10ms);
    EXPECT_FALSE(app.update_receiver);
    EXPECT_EQ(app.status_text, update::TEXT_CANNOT_CHECK);
    rig.port.clear();
    rig.frame(20ms);
    EXPECT_FALSE(rig.port.asked_busy_repaint());
    // 21'600 s are six hours. A check that failed counts like any other for the interval, so the
    // next one starts just after it.
    rig.frame(21'600s + 1ns);
    EXPECT_EQ(rig.update_checks, 2);
}

TEST(UpdateCheck, RecheckStartsStrictlyAfterSixHours) {
    AppRig rig;
    ui::App& app = rig.create();
    (void)rig.update_senders.back().send(update::UpdateStatus::up_to_date());
    rig.frame(1s);
    rig.frame(21'600s);
    EXPECT_EQ(rig.update_checks, 1);
    rig.frame(21'600s + 1ns);
    EXPECT_EQ(rig.update_checks, 2);
    // The interval restarts from the time of the frame that began the check.
    EXPECT_EQ(app.last_update_check, rig.start + 21'600s + 1ns);
    EXPECT_EQ(app.status_text, "Você está usando a versão atual.");  // silent until its result
    // 28'400 s have passed since the second check began, more than six hours, but it has sent no
    // result yet, and so no third one is started.
    rig.frame(50'000s);
    EXPECT_EQ(rig.update_checks, 2);  // one check at a time
}

TEST(RenderWidth, ChosenMonitorWidthReplacesTheCacheAndAsksAgain) {
    AppRig rig;
    // The render width follows the chosen monitor, so the two entries have different widths: 1920
    // at first, 1280 once index 1 is chosen.
    rig.monitors->list = {{"a", 0, 0, 1920, 1080, true}, {"b", 1920, 0, 1280, 720, false}};
    ui::App& app = rig.create({"pralune", "--pdf", rig.pdf("deck.pdf")});
    rig.deliver_open(8);
    rig.frame(10ms);
    rig.deliver_page(0);
    rig.frame(20ms);
    ASSERT_TRUE(app.controller.page_cache.contains(0));
    (void)rig.sent();

    app.preferences.target_screen = 5;  // beyond the list: nothing changes
    rig.frame(30ms);
    EXPECT_EQ(app.controller.render_width, 1920u);
    EXPECT_TRUE(app.controller.page_cache.contains(0));

    app.preferences.target_screen = 1;
    rig.frame(40ms);
    EXPECT_EQ(app.controller.render_width, 1280u);
    // The cached page was rendered 1920 wide and doesn't fit the new width, so it is dropped and
    // not reused.
    EXPECT_FALSE(app.controller.page_cache.contains(0));
    const auto sent = rig.sent();
    ASSERT_FALSE(sent.empty());
    // The commands sent up to the 20 ms frame were already taken out, so the first one here has to
    // be the new request, at width 1280.
    const auto* first = std::get_if<render_command::RenderPage>(&sent.front());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 1280u);
}

TEST(CacheSize, ChangeAppliesInTheSameFrame) {
    AppRig rig;
    ui::App& app = rig.create({"pralune", "--pdf", rig.pdf("deck.pdf")});
    rig.deliver_open(20);
    rig.frame(10ms);
    // Six pages are sent but only five are held afterwards, so the cache is full before its size
    // is changed.
    for (std::uint64_t p = 0; p < 6; ++p) rig.deliver_page(p);
    rig.frame(20ms);
    (void)rig.sent();
    ASSERT_EQ(app.controller.page_cache.size(), 5u);
    app.preferences.cache_size_pages = 5;
    rig.frame(30ms);
    EXPECT_EQ(app.controller.page_cache.capacity(), 5u);
    // Lowering evicts the oldest pages, and the smaller window is asked for again.
    app.preferences.cache_size_pages = 2;
    rig.frame(40ms);
    EXPECT_LE(app.controller.page_cache.size(), 2u);
    std::vector<std::uint64_t> asked;
    for (const auto& c : rig.sent()) {
        if (const auto* r = std::get_if<render_command::RenderPage>(&c)) asked.push_back(r->page);
    }
    // With room for two pages, the window that starts at the shown page 0 is pages 0 and 1, asked
    // for in that order.
    EXPECT_EQ(asked, (std::vector<std::uint64_t>{0, 1}));
    rig.frame(50ms);
    EXPECT_TRUE(rig.sent().empty());  // unchanged capacity asks nothing
}

TEST(Thumbnails, ResultsMakeTexturesOnlyForListedPaths) {
    AppRig rig;
    ui::App& app = rig.create();
    const std::string a = rig.pdf("a.pdf"), gone = rig.pdf("gone.pdf");
    ASSERT_TRUE(app.controller.add_pdf_path(a));
    rig.frame(10ms);
    auto job = rig.jobs->try_recv();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->path, a);
    EXPECT_EQ(job->width, 360u);
    EXPECT_TRUE(app.thumbs_requested.contains(a));
    rig.frame(20ms);
    EXPECT_FALSE(rig.jobs->try_recv());  // one job in flight per path
    // Marks the unlisted path as asked for by hand. Its result must still clear the mark, though
    // no texture is made of the picture.
    app.thumbs_requested.insert(gone);

    (void)rig.thumbs->send(ThumbnailResult{gone, small_image(), true});
    (void)rig.thumbs->send(ThumbnailResult{a, small_image(), true});
    rig.port.clear();
    rig.frame(30ms);
    EXPECT_FALSE(app.thumbs_requested.contains(gone));
    EXPECT_FALSE(app.thumb_textures.contains(gone));
    ASSERT_TRUE(app.thumb_textures.contains(a));
    // Two results came in this frame and the port was cleared just before, so a single texture
    // means the one for the unlisted path was thrown away.
    ASSERT_EQ(rig.port.textures.size(), 1u);
    EXPECT_EQ(rig.port.textures[0].name, ui::thumbnail_texture_name(a));
}

TEST(Thumbnails, FailedThumbnailIsNeverAskedAgain) {
    AppRig rig;
    ui::App& app = rig.create();
    const std::string a = rig.pdf("a.pdf");
    ASSERT_TRUE(app.controller.add_pdf_path(a));
    rig.frame(10ms);
    ASSERT_TRUE(rig.jobs->try_recv());
    (void)rig.thumbs->send(ThumbnailResult{a, std::unexpected(std::string("boom")), true});
    ::testing::internal::CaptureStderr();
    // The error text goes to stderr during this frame, so the capture has to start before it and
    // be read right after.
    rig.frame(20ms);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Playlist thumb error for " + a + ": boom\n");
    EXPECT_TRUE(app.thumbs_failed.contains(a));
    rig.frame(30ms);
    // The queue was emptied by the try_recv above, so a job found here could only be a new request
    // for the path that failed.
    EXPECT_FALSE(rig.jobs->try_recv());
}

// Lists a.pdf, which goes live, and b.pdf after it.
void list_two_pdfs(AppRig& rig, std::string& a, std::string& b) {
    // The paths are handed back through parameters because ASSERT needs a function that returns
    // void. A failed ASSERT leaves only this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    a = rig.pdf("a.pdf");
    b = rig.pdf("b.pdf");
    ASSERT_TRUE(rig.app->controller.add_pdf_path(a));
    ASSERT_TRUE(rig.app->controller.add_pdf_path(b));
}

// Results that come while nothing else happens: the wakes that look for them draw nothing
// until one has come, then ask for the frame that takes it in; with nothing out, no wake.
TEST(Thumbnails, AWakeAsksForTheFrameOnceAThumbnailOrPreviewResultCame) {
    AppRig rig;
    ui::App& app = rig.create();
    std::string a, b;
    ASSERT_NO_FATAL_FAILURE(list_two_pdfs(rig, a, b));
    rig.frame(10ms);
    std::vector<ThumbnailJob> jobs;
    while (auto j = rig.jobs->try_recv()) jobs.push_back(std::move(*j));
    ASSERT_EQ(jobs.size(), 3u) << "two thumbnails and the next entry's preview";
    // The wakes asked for besides the system figures' own.
    auto thumbnail_wakes = [&] {
        std::vector<UiClock::time_point> out;
        for (auto w : rig.port.wakes) {
            // The system figures ask for their own wake at last_refresh + SYSTEM_FIGURES_WAKE;
            // that time is left out so that the remaining wakes are those waiting for a result.
            if (w != app.render_profile.last_refresh + ui::SYSTEM_FIGURES_WAKE) out.push_back(w);
        }
        return out;
    };
    // The time at which the next wake is due. It moves on with each wake and each frame below, so
    // that every expected wake is an exact time and not a range.
    auto t = rig.start + 10ms + ui::BUSY_REPAINT;
    ASSERT_EQ(thumbnail_wakes(), std::vector{t});
    // One result per round: a wake that finds nothing only asks for the next wake; the wake after
    // the result asks for a frame and for no further wake; the frame makes one texture. With three
    // jobs, the frames of the first two rounds ask for another wake and that of the third doesn't.
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(jobs[i].path + (jobs[i].is_thumbnail ? " thumbnail" : " preview"));
        rig.port.clear();
        app.wake(rig.port, t);
        EXPECT_EQ(rig.port.repaints_now, 0) << "nothing has come";
        t += ui::BUSY_REPAINT;
        ASSERT_EQ(thumbnail_wakes(), std::vector{t});

        (void)rig.thumbs->send(ThumbnailResult{jobs[i].path, small_image(), jobs[i].is_thumbnail});
        rig.port.clear();
        app.wake(rig.port, t);
        EXPECT_EQ(rig.port.repaints_now, 1);
        EXPECT_TRUE(thumbnail_wakes().empty());
        rig.port.clear();
        t += 1ms;
        rig.frame(t - rig.start);
        EXPECT_EQ(rig.port.textures.size(), 1u) << "taken in";
        t += ui::BUSY_REPAINT;
        EXPECT_EQ(thumbnail_wakes(), i + 1 < jobs.size() ? std::vector{t} : std::vector<UiClock::time_point>{});
    }
    // Of the three results two are thumbnails; the third is the preview, which is held apart under
    // b's path.
    EXPECT_EQ(app.thumb_textures.size(), 2u);
    EXPECT_EQ(app.held_preview_path, b);
}

TEST(Previews, NextEntryPreviewIsSentOnceAndAFailureIsNotResent) {
    AppRig rig;
    ui::App& app = rig.create();
    std::string a, b;
    ASSERT_NO_FATAL_FAILURE(list_two_pdfs(rig, a, b));
    // Empties the whole job queue and counts only the previews, so a later call sees just what was
    // sent since. Previews are asked for at the render width, unlike thumbnails with their fixed
    // 360.
    auto preview_jobs = [&] {
        int n = 0;
        while (auto j = rig.jobs->try_recv()) {
            if (!j->is_thumbnail) {
                ++n;
                EXPECT_EQ(j->path, b);
                EXPECT_EQ(j->width, app.controller.render_width);
            }
        }
        return n;
    };
    rig.frame(10ms);
    EXPECT_EQ(preview_jobs(), 1);
    rig.frame(20ms);
    EXPECT_EQ(preview_jobs(), 0);

    (void)rig.thumbs->send(ThumbnailResult{b, std::unexpected(std::string("bad")), false});
    ::testing::internal::CaptureStderr();
    rig.frame(30ms);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Preload error for " + b + ": bad\n");
    // The pending path is cleared after the failure, so it can't be what holds back a second
    // request; the two frames that follow show that the failure itself is remembered.
    EXPECT_TRUE(app.preview_job_path.empty());
    rig.frame(40ms);
    rig.frame(50ms);
    EXPECT_EQ(preview_jobs(), 0);
}

TEST(Previews, PictureIsHeldForAListedOrLoadingPathAndEndsTheBlackCut) {
    AppRig rig;
    ui::App& app = rig.create();
    const std::string a = rig.pdf("a.pdf"), stranger = rig.pdf("x.pdf");
    ASSERT_TRUE(app.controller.add_pdf_path(a));
    (void)rig.thumbs->send(ThumbnailResult{stranger, small_image(), false});
    rig.frame(10ms);
    // The path is neither in the playlist nor being loaded, so the picture is not kept.
    EXPECT_TRUE(app.held_preview_path.empty());

    // Sets by hand the state of a switch to another PDF, with the screen black until something can
    // be shown. The preview that comes in for the loading path is what ends the black.
    app.loading_transition = true;
    app.loading_path = a;
    app.controller.screen_black = true;
    (void)rig.thumbs->send(ThumbnailResult{a, small_image(6, 4), false});
    rig.frame(20ms);
    EXPECT_EQ(app.held_preview_path, a);
    EXPECT_EQ(app.preview_job_path, a);
    ASSERT_TRUE(app.preview_pixels);
    EXPECT_EQ(app.preview_pixels->width, 6u);
    EXPECT_TRUE(app.preview_texture);
    EXPECT_FALSE(app.controller.screen_black);
}

TEST(DroppedFiles, LoadRulesFollowWhatIsOpen) {
    struct Case {
        const char* name;
        // The two flags set up different starts: open_first opens a PDF directly, listed_first
        // adds one to an empty playlist, which makes it the live entry. No case sets both.
        bool open_first;     // a PDF is open before the drop
        bool listed_first;   // the playlist holds one entry (live) before the drop
        std::vector<std::string> dropped;
        std::optional<std::string> opened;  // what becomes the current path
    };
    // In the first case c.PDF is the last PDF dropped, and its ending in capitals counts too. In
    // the last case a PDF is already open, so the drop leaves the current path as it was.
    const std::vector<Case> cases = {
        {"several PDFs load the last", false, false, {"a.pdf", "notes.txt", "c.PDF"}, "c.PDF"},
        {"already listed last still loads", false, true, {"a.pdf", "first.pdf"}, "first.pdf"},
        {"no PDF loads the live entry", false, true, {"notes.txt"}, "first.pdf"},
        {"no PDF and nothing live loads nothing", false, false, {"notes.txt"}, std::nullopt},
        {"with a PDF open only add", true, false, {"a.pdf"}, "open.pdf"},
    };
    for (const auto& c : cases) {
        AppRig rig;
        ui::App& app = rig.create();
        if (c.listed_first) {
            ASSERT_TRUE(app.controller.add_pdf_path(rig.pdf("first.pdf")));
        }
        if (c.open_first) app.controller.open_pdf(rig.pdf("open.pdf"));
        platform::WindowInput input;
        for (const auto& name : c.dropped) input.dropped_files.push_back(rig.pdf(name));
        // An empty path ends every drop. That the expected file is still the one opened shows that
        // it is passed over and not taken for the last PDF.
        input.dropped_files.push_back("");
        rig.frame(10ms, input);
        if (c.opened.has_value()) {
            ASSERT_TRUE(app.controller.current_path) << c.name;
            EXPECT_EQ(std::filesystem::path(*app.controller.current_path).filename(), *c.opened) << c.name;
        } else {
            EXPECT_FALSE(app.controller.current_path) << c.name;
        }
    }
}

TEST(Logo, StatesOfTheLogoPath) {
    AppRig rig;
    ui::App& app = rig.create();
    const auto good = rig.scratch.path() / "logo.png";
    platform::RgbaImage image{std::vector<std::uint8_t>(2 * 2 * 4, 255), 2, 2};
    // Sets the alpha of the first pixel to 0 and leaves its colour at 255. After loading, its red
    // must be 0 as well, while the second pixel, opaque, keeps 255.
    image.pixels[3] = 0;  // one transparent pixel becomes all zeros
    ASSERT_TRUE(platform::write_image_file(good, image));

    app.preferences.logo_path = "   ";
    rig.frame(10ms);
    // A path of blanks counts as no logo, so nothing is tried and the generation stays 0.
    EXPECT_EQ(app.logo_generation, 0u);

    app.preferences.logo_path = "  " + good.string() + " ";
    rig.frame(20ms);
    EXPECT_EQ(app.logo_generation, 1u);
    // The stored path is the trimmed one; the blanks around the preference don't reach the file
    // system.
    EXPECT_EQ(app.loaded_logo_path, good.string());
    ASSERT_TRUE(app.logo_pixels);
    EXPECT_EQ(app.logo_pixels->pixels[0], 0);
    EXPECT_EQ(app.logo_pixels->pixels[4], 255);
    rig.frame(30ms);
    EXPECT_EQ(app.logo_generation, 1u);  // loaded once

    // A path that fails is tried once, and again only after it changes.
    app.preferences.logo_path = (rig.scratch.path() / "missing.png").string();
    rig.frame(40ms);
    rig.frame(50ms);
    rig.frame(60ms);
    // Three frames ran with the missing file and the generation rose only from 1 to 2, so the
    // failed path was tried a single time. The earlier logo is gone as well and doesn't stay up in
    // its place.
    EXPECT_EQ(app.logo_generation, 2u);
    EXPECT_FALSE(app.logo_pixels);
    EXPECT_FALSE(app.logo_texture);
    EXPECT_TRUE(app.loaded_logo_path.empty());
    app.preferences.logo_path = good.string();
    rig.frame(70ms);
    EXPECT_EQ(app.logo_generation, 3u);
    EXPECT_TRUE(app.logo_texture);

    app.preferences.logo_path.clear();
    rig.frame(80ms);
    EXPECT_FALSE(app.logo_texture);
    // Clearing the path drops the texture without a load, so the generation stays at 3.
    EXPECT_EQ(app.logo_generation, 3u);
}

// The names of the page pictures made so far, in order.
std::vector<std::string> pictures_made(const FakePort& port) {
    // The port records textures of all kinds, thumbnails among them, so page pictures are picked
    // out by their name prefix.
    std::vector<std::string> names;
    for (const auto& t : port.textures) {
        if (t.name.starts_with("page_")) names.push_back(t.name);
    }
    return names;
}

TEST(PagePictures, MadeOncePerViewOfACachedPageAndDroppedWithThePath) {
    AppRig rig;
    ui::App& app = rig.create({"pralune", "--pdf", rig.pdf("deck.pdf")});
    rig.deliver_open(3);
    rig.frame(10ms);
    rig.deliver_page(0);
    rig.frame(20ms);
    rig.frame(30ms);
    EXPECT_EQ(pictures_made(rig.port), std::vector<std::string>{"page_0_desk"});
    EXPECT_TRUE(app.page_pictures.contains(0));
    // Page numbers mean nothing across documents: page 0 of the other PDF would otherwise show the
    // old picture, so all of them go when the path changes.
    app.controller.open_pdf(rig.pdf("other.pdf"));
    rig.frame(40ms);
    EXPECT_TRUE(app.page_pictures.empty());
    EXPECT_EQ(app.seen_pdf_path, *app.controller.current_path);
}

// A window of another size makes the shown page's picture again at the size it now draws;
// the old one stands in until then.
TEST(PagePictures, AResizedWindowMakesThemAgainAtTheNewSize) {
    AppRig rig;
    ui::App& app = rig.create({"pralune", "--pdf", rig.pdf("deck.pdf")});
    rig.deliver_open(1);
    rig.frame(10ms);
    rig.deliver_page(0);
    rig.frame(20ms);
    rig.frame(30ms);
    // Kept from before the change so that its width can be compared with the new picture's at the
    // end.
    const auto before = app.page_pictures.picture(0, ui::PictureView::DeskCurrent);
    ASSERT_TRUE(before);
    ImGui::GetIO().DisplaySize = ImVec2(1600, 1000);
    // Several frames run here because the new picture may be made later than the frame that first
    // sees the new size, the old one being shown in between.
    rig.frame(40ms);
    rig.frame(50ms);
    rig.frame(60ms);
    const auto after = app.page_pictures.picture(0, ui::PictureView::DeskCurrent);
    ASSERT_TRUE(after);
    EXPECT_TRUE(app.page_pictures.has_current(0, ui::PictureView::DeskCurrent));
    EXPECT_GT((*after)->width(), (*before)->width());
    // The name holds the page and the view but not the size, so the remade picture appears as the
    // same name a second time, and exactly once more.
    EXPECT_EQ(pictures_made(rig.port), (std::vector<std::string>{"page_0_desk", "page_0_desk"}));
}

// Pictures are made as pages come into the cache, one per frame, the shown page's first,
// then the next slide's preview, so that turning to a cached page makes nothing.
TEST(PagePictures, MadeAsPagesArriveOnePerFrameSoATurnMakesNone) {
    AppRig rig;
    ui::App& app = rig.create({"pralune", "--pdf", rig.pdf("deck.pdf")});
    rig.deliver_open(3);
    rig.frame(10ms);
    // The pages come in reverse order, so the order in which the pictures are made can't simply be
    // the order of arrival.
    rig.deliver_page(2);
    rig.deliver_page(1);
    rig.deliver_page(0);
    rig.frame(20ms);
    EXPECT_EQ(pictures_made(rig.port), std::vector<std::string>{"page_0_desk"});
    // Four more pictures are waiting after this frame, and without any input only a repaint asked
    // for here brings the next one.
    EXPECT_GT(rig.port.repaints_now, 0);
    for (const auto at : {30ms, 40ms, 50ms, 60ms}) rig.frame(at);
    EXPECT_EQ(pictures_made(rig.port),
              (std::vector<std::string>{"page_0_desk", "page_1_next", "page_1_desk", "page_2_next", "page_2_desk"}));

    platform::WindowInput right;
    right.keys_pressed = {platform::Key::ArrowRight};
    rig.frame(70ms, right);
    rig.frame(80ms, right);
    EXPECT_EQ(app.controller.current_page, 2u);
    // Two turns went from page 0 to page 2, and the count is still the five made before: one for
    // page 0 and two each for pages 1 and 2.
    EXPECT_EQ(pictures_made(rig.port).size(), 5u);
}

// From the middle of a deck: the shown page, then the one after it (in the preview, then
// as the next current page), then the one before.
TEST(PagePictures, TheNextPageIsMadeBeforeThePreviousOne) {
    AppRig rig;
    ui::App& app = rig.create({"pralune", "--pdf", rig.pdf("deck.pdf")});
    rig.deliver_open(3);
    rig.frame(10ms);
    // Set before the pages are taken in, so that the order is worked out from page 1. The last of
    // the five pictures is page 1 in the preview, needed only after a step back to page 0.
    app.controller.current_page = 1;
    rig.deliver_page(0);
    rig.deliver_page(1);
    rig.deliver_page(2);
    for (const auto at : {20ms, 30ms, 40ms, 50ms, 60ms}) rig.frame(at);
    EXPECT_EQ(pictures_made(rig.port),
              (std::vector<std::string>{"page_1_desk", "page_2_next", "page_2_desk", "page_0_desk", "page_1_next"}));
}

TEST(Input, KeysStepPagesAndCutsAndTheAudienceQueueIsDrained) {
    AppRig rig;
    ui::App& app = rig.create({"pralune", "--pdf", rig.pdf("deck.pdf")});
    rig.deliver_open(3);
    rig.frame(10ms);
    platform::WindowInput keys;
    // All three keys are handled in one frame: the arrow turns to page 1, B makes the screen
    // black, and W makes it white, which ends the black, so only one cut is on at a time.
    keys.keys_pressed = {platform::Key::ArrowRight, platform::Key::B, platform::Key::W};
    rig.frame(20ms, keys);
    EXPECT_EQ(app.controller.current_page, 1u);
    EXPECT_FALSE(app.controller.screen_black);
    EXPECT_TRUE(app.controller.screen_white);
    {
        // The inner scope releases the lock before the next frame, which needs the queue in order
        // to empty it.
        auto guard = app.audience_queue->mutex.lock();
        app.audience_queue->commands = {ui::AudienceCommand::Next, ui::AudienceCommand::Next,
                                        ui::AudienceCommand::TogglePresenting};
    }
    rig.frame(30ms);
    EXPECT_EQ(app.controller.current_page, 2u);  // stops at the last page
    EXPECT_TRUE(app.presenting);
    EXPECT_TRUE(app.presenting_since);
    ASSERT_EQ(rig.port.secondaries.size(), 1u);
    EXPECT_EQ(rig.port.secondaries[0].title, "Audience View");
    platform::WindowInput escape;
    escape.keys_pressed = {platform::Key::Escape};
    // The audience window is asked for again in each frame while presenting. With the old records
    // cleared, an empty list means that this frame didn't ask for it and so ended it.
    rig.port.clear();
    rig.frame(40ms, escape);
    EXPECT_FALSE(app.presenting);
    EXPECT_FALSE(app.presenting_since);
    EXPECT_TRUE(rig.port.secondaries.empty());
}

TEST(SystemFigures, RefreshedStrictlyAfterOneSecond) {
    AppRig rig;
    ui::App& app = rig.create();
    rig.port.clear();
    rig.frame(1s);
    // The limit is strict: at exactly one second the figures are still those of the start.
    EXPECT_EQ(app.render_profile.last_refresh, rig.start);
    rig.frame(1s + 1ms);
    EXPECT_EQ(app.render_profile.last_refresh, rig.start + 1s + 1ms);
    // The frame that refreshed draws the figures; the next refresh comes with a wake.
    EXPECT_EQ(rig.port.repaints_now, 0);
    EXPECT_TRUE(rig.port.repaint_areas.empty());
    ASSERT_FALSE(rig.port.wakes.empty());
    EXPECT_EQ(rig.port.wakes.back(), rig.start + 1s + 1ms + ui::SYSTEM_FIGURES_WAKE);
}

// A proc folder whose one processor has been busy `busy` of `total` ticks, on a machine of
// 8192 MB with `available_kib` available.
void write_proc(const std::filesystem::path& dir, std::uint64_t busy, std::uint64_t total, std::uint64_t available_kib) {
    std::filesystem::create_directories(dir);
    // The first number is the time spent busy and the fourth the idle time, so 25 of 100 is
    // written as 25 and 75. The total line and the single processor's line carry the same values.
    std::ofstream(dir / "stat") << fmt::format("cpu  {0} 0 0 {1} 0 0 0 0\ncpu0 {0} 0 0 {1} 0 0 0 0\n", busy, total - busy);
    std::ofstream(dir / "meminfo") << fmt::format("MemTotal: 8388608 kB\nMemFree: 1024 kB\nMemAvailable: {} kB\n",
                                                  available_kib);
}

// Idle, nothing but the wakes runs: each refreshes the figures, asks for a frame only when
// a shown text changed, and asks for the next wake.
TEST(SystemFigures, WakesRefreshThemAndAskForAFrameOnlyWhenAShownFigureChanged) {
    AppRig rig;
    const auto proc = rig.scratch.path() / "proc";
    write_proc(proc, 25, 100, 4096 * 1024);
    auto services = rig.services({"pralune"});
    // Makes the figures come from the test's own folder and not from the machine's real load, so
    // that the texts below are exact.
    services.detect_render_profile = [&] {
        return RenderProfile::detect(std::nullopt, platform::SystemStats(proc), rig.start);
    };
    rig.app = ui::create_app(std::move(services), rig.start);
    ui::App& app = *rig.app;
    rig.frame(10ms);
    // No refresh has happened yet: the total of 8192 MB is known from the start, while the used
    // memory and the CPU load still read 0.
    EXPECT_EQ(app.figures_shown, (std::array<std::string, 2>{"CPU 0.0%", "RAM 0 / 8192 MB"}));
    ASSERT_EQ(rig.port.wakes.size(), 1u);
    auto wake = rig.port.wakes.back();
    EXPECT_EQ(wake, rig.start + ui::SYSTEM_FIGURES_WAKE);
    // Load is measured between two refreshes: from 25 of 100 to 125 of 200 is 100 busy ticks out
    // of 100, so 100.0%. In the first three steps the ticks stand still and it stays 0.0%. Used
    // memory is 8192 - 4096 = 4096 MB, then 8192 - 4000 = 4192; in the last step 512 kB more is
    // half a megabyte and doesn't show.
    const struct {
        const char* name;
        std::uint64_t busy, total, available_kib;
        bool frame;
    } steps[] = {
        {"the first refresh fills the memory in", 25, 100, 4096 * 1024, true},
        {"the same figures again", 25, 100, 4096 * 1024, false},
        {"the used memory changed", 25, 100, 4000 * 1024, true},
        {"the CPU figure changed", 125, 200, 4000 * 1024, true},
        {"a change below what is shown", 225, 300, 4000 * 1024 - 512, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        write_proc(proc, step.busy, step.total, step.available_kib);
        rig.port.clear();
        app.wake(rig.port, wake);
        EXPECT_EQ(app.render_profile.last_refresh, wake);
        // A change redraws the status bar's strip alone, never the whole window.
        EXPECT_EQ(rig.port.repaints_now, 0);
        ASSERT_EQ(rig.port.repaint_areas.size(), step.frame ? 1u : 0u);
        if (step.frame) {
            ASSERT_TRUE(app.status_bar_area);
            const auto& area = rig.port.repaint_areas[0];
            EXPECT_EQ(area.top, app.status_bar_area->top);
            EXPECT_EQ(area.height, app.status_bar_area->height);
            EXPECT_EQ(area.width, app.status_bar_area->width);
        }
        ASSERT_EQ(rig.port.wakes.size(), 1u);
        EXPECT_EQ(rig.port.wakes.back(), wake + ui::SYSTEM_FIGURES_WAKE);
        // Runs a frame only when the wake asked for one, as the real loop would; it takes the new
        // texts into what is shown, against which the next step is compared.
        if (step.frame) rig.frame(wake - rig.start + 1ms);
        wake = rig.port.wakes.back();
    }
    EXPECT_EQ(app.figures_shown, (std::array<std::string, 2>{"CPU 100.0%", "RAM 4192 / 8192 MB"}));
    // A wake that comes early refreshes nothing and asks for itself again.
    rig.port.clear();
    // One second after the last refresh is too early. The wake asked for again is counted from
    // that refresh and not from now, so early wakes can't push the refresh back.
    app.wake(rig.port, app.render_profile.last_refresh + 1s);
    EXPECT_EQ(rig.port.repaints_now, 0);
    EXPECT_TRUE(rig.port.repaint_areas.empty());
    ASSERT_EQ(rig.port.wakes.size(), 1u);
    EXPECT_EQ(rig.port.wakes.back(), app.render_profile.last_refresh + ui::SYSTEM_FIGURES_WAKE);
}

TEST(PathHash, ThumbnailTextureNameIsTheHashInSixteenHexDigits) {
    // SipHash-1-3 with keys 0 over "a" and 0xFF.
    EXPECT_EQ(ui::thumbnail_texture_name("a"),
              fmt::format("playlist_thumb_{:016x}", platform::siphash13_zero_keys(std::string("a\xff"))));
    // The prefix has 15 characters and the hash fills 16, with leading zeros where it is small, so
    // all names are 31 long.
    EXPECT_EQ(ui::thumbnail_texture_name("a").size(), std::string("playlist_thumb_").size() + 16);
}

}  // namespace
}  // namespace pralune::test

namespace pralune::test {
namespace {

TEST(AudienceWindow, GuardIsStrictlyBelowFourHundredMilliseconds) {
    const auto t0 = UiClock::now();
    // Without a start time nothing is being presented, so the guard is off.
    EXPECT_FALSE(ui::presenting_started_recently(std::nullopt, t0));
    EXPECT_TRUE(ui::presenting_started_recently(t0, t0));
    EXPECT_TRUE(ui::presenting_started_recently(t0, t0 + 399'999'999ns));
    EXPECT_FALSE(ui::presenting_started_recently(t0, t0 + 400ms));
}

TEST(AudienceWindow, PlacedOnTheChosenMonitorElseTheDefaultRectangle) {
    AppRig rig;
    rig.monitors->list = {{"main", 0, 0, 1920, 1080, true}, {"left", -1280, 0, 1280, 1024, false}};
    ui::App& app = rig.create();
    // Index 1 is the monitor to the left of the main one, so its left edge is negative and has to
    // reach the window unchanged.
    app.preferences.target_screen = 1;
    app.preferences.strict_fullscreen = false;
    app.preferences.language = ui::Language::Portuguese;
    auto doc = ui::audience_window_spec(app);
    EXPECT_EQ(doc.left, -1280);
    EXPECT_EQ(doc.width, 1280);
    EXPECT_EQ(doc.height, 1024);
    EXPECT_FALSE(doc.fullscreen);
    EXPECT_TRUE(doc.decorated);
    EXPECT_EQ(doc.title, "Visão da Platéia");
    // The list has only the indices 0 and 1, so this one names no monitor and the default
    // rectangle at 0,0 with 1920 by 1080 is used.
    app.preferences.target_screen = 2;
    doc = ui::audience_window_spec(app);
    EXPECT_EQ(doc.left, 0);
    EXPECT_EQ(doc.top, 0);
    EXPECT_EQ(doc.width, 1920);
    EXPECT_EQ(doc.height, 1080);
}

TEST(AudienceWindow, ViewCarriesThePageStrokesAndCuts) {
    AppRig rig;
    ui::App& app = rig.create({"pralune", "--pdf", rig.pdf("deck.pdf")});
    rig.deliver_open(2);
    rig.frame(10ms);
    rig.deliver_page(0);
    rig.frame(20ms);
    // A finished stroke on the shown page and one still being drawn are set separately, and the
    // view must hand them on separately too.
    app.controller.strokes[0].push_back(PenStroke{{{0.1f, 0.1f}, {0.2f, 0.2f}}});
    app.controller.current_stroke = {{0.5f, 0.5f}};
    app.controller.screen_logo = true;
    // The view is asked for 100 ms after this, below the 400 ms of the guard, so just_started is
    // true.
    app.presenting_since = rig.start;
    const auto view = ui::audience_view(app, rig.port, rig.start + 100ms);
    EXPECT_TRUE(view.page_texture);
    ASSERT_EQ(view.strokes.size(), 1u);
    EXPECT_EQ(view.current_stroke.size(), 1u);
    EXPECT_TRUE(view.logo);
    EXPECT_TRUE(view.just_started);
    // It must be the same queue object and not a copy, or commands given in the audience window
    // would never reach the app.
    EXPECT_EQ(view.queue, app.audience_queue);
}

}  // namespace
}  // namespace pralune::test

namespace pralune::test {
namespace {

// Signal 0 sends nothing and only checks that the process exists. A killed process that was not
// yet reaped still exists, so false means that it was reaped as well.
bool process_alive(int pid) { return ::kill(pid, 0) == 0; }

// A running player's windows are kept from the keyboard; once it ended, no window is.
TEST(VideoPlayer, RunningPlayerRepaintsAndIsKeptFromTheKeyboardAndAnEndedOneIsForgotten) {
    AppRig rig;
    ui::App& app = rig.create();
    // A plain sleep stands in for the player: a real process with a pid that stays alive long
    // enough for the test and needs no video.
    app.video_player = start_player({"/bin/sleep", "30"});
    const int pid = app.video_player->pid();
    app.video_error = "Falha anterior";
    rig.frame(10ms);
    EXPECT_TRUE(app.video_player);
    EXPECT_GE(rig.port.repaints_now, 1);
    ASSERT_FALSE(rig.port.keyboard_guards.empty());
    EXPECT_EQ(rig.port.keyboard_guards.back(), pid);
    app.video_player->kill();
    rig.port.clear();
    // The first frame after the process ended finds this out: it forgets the player and the old
    // error, lifts the keyboard guard and asks for another frame.
    rig.frame(20ms);
    EXPECT_FALSE(app.video_player);
    EXPECT_FALSE(app.video_error);
    EXPECT_GE(rig.port.repaints_now, 1);
    ASSERT_FALSE(rig.port.keyboard_guards.empty());
    EXPECT_EQ(rig.port.keyboard_guards.back(), std::nullopt);
}

TEST(VideoPlayer, StoppingWithVEndsTheFrameAtTheInputStep) {
    AppRig rig;
    ui::App& app = rig.create();
    app.video_player = start_player({"/bin/sleep", "30"});
    const int pid = app.video_player->pid();
    app.presenting = true;
    platform::WindowInput input;
    // The key and the dropped file arrive in the same frame. V stops the player and ends the frame
    // early, before the step that would add the file to the playlist.
    input.keys_pressed = {platform::Key::V};
    input.dropped_files = {rig.pdf("dropped.pdf")};
    rig.frame(10ms, input);
    EXPECT_FALSE(app.video_player);
    EXPECT_FALSE(process_alive(pid));
    // The panels did not run, but the dropped file waits for the next frame and the
    // audience window stays up.
    EXPECT_TRUE(app.controller.playlist.empty());
    EXPECT_EQ(rig.port.secondaries.size(), 1u);
    EXPECT_TRUE(app.presenting_since);
    EXPECT_GE(rig.port.repaints_now, 1);
    rig.port.clear();
    rig.frame(20ms);
    // This frame has no input of its own, so the path can only come from the drop that was kept
    // from the frame before.
    EXPECT_EQ(app.controller.playlist, std::vector<std::string>{input.dropped_files[0]});
    EXPECT_EQ(rig.port.secondaries.size(), 1u);
}

TEST(VideoPlayer, EveryStopKillsReapsAndForgetsThePlayerAndOnlyVClearsTheError) {
    const struct {
        const char* how;
        // Each way of stopping runs on its own rig with a live player and an old error, so the
        // same checks after it apply to every case.
        std::function<void(AppRig&)> stop;
        bool error_kept;
    } cases[] = {
        {"V key",
         [](AppRig& rig) {
             platform::WindowInput input;
             input.keys_pressed = {platform::Key::V};
             rig.frame(10ms, input);
         },
         false},
        {"unload", [](AppRig& rig) { ui::unload_presentation(*rig.app); }, true},
        {"clear playlist", [](AppRig& rig) { ui::clear_playlist_and_unload(*rig.app); }, true},
    };
    for (const auto& c : cases) {
        AppRig rig;
        ui::App& app = rig.create();
        app.video_player = start_player({"/bin/sleep", "30"});
        const int pid = app.video_player->pid();
        app.video_error = "Falha anterior";
        c.stop(rig);
        EXPECT_FALSE(app.video_player) << c.how;
        EXPECT_FALSE(process_alive(pid)) << c.how;  // killed and reaped: no zombie is left
        EXPECT_EQ(app.video_error.has_value(), c.error_kept) << c.how;
    }
}

TEST(VideoPlayer, ClosingTheAppLeavesThePlayerRunning) {
    AppRig rig;
    rig.create();
    rig.app->video_player = start_player({"/bin/sleep", "30"});
    const int pid = rig.app->video_player->pid();
    rig.app.reset();
    // The app is destroyed and its player lives on, so the test has to end the process itself;
    // otherwise it would run until its 30 s are over.
    EXPECT_TRUE(process_alive(pid));
    ::kill(pid, SIGKILL);
}

}  // namespace
}  // namespace pralune::test
