// The audience window of the real program on a desktop of two monitors, with openbox (an
// EWMH window manager) and without a window manager: F5 opens it full screen on the monitor
// chosen in the preferences while the main window keeps the keyboard, choosing another
// monitor moves it, it is held full screen, and closing it through the window manager ends
// presenting; the main window's "Always on Top"; a projector that drops out and comes back;
// a minimised main window that sleeps, and one behind which a playing video is paced; a
// player whose window takes the keyboard as it opens gives it back, so V stops the player.
#include "desktop_fixture.h"

namespace pralune::test {
namespace {

INSTANTIATE_TEST_SUITE_P(Desktop, DesktopEitherWay, ::testing::Values(true, false), desktop_name);

TEST_P(DesktopEitherWay, F5OpensOnTheChosenMonitorAndTheMainWindowKeepsItsKeys) {
    ASSERT_NO_FATAL_FAILURE(start_with_deck());
    ASSERT_NO_FATAL_FAILURE(attach_video());
    ASSERT_NO_FATAL_FAILURE(open_preferences());
    ASSERT_NO_FATAL_FAILURE(choose_monitor(1));

    ASSERT_TRUE(xdo({"key", "F5"}));
    const auto audience = wait_for_audience_on(MONITOR_1);
    ASSERT_TRUE(audience) << "not full screen on monitor 1";
    if (window_manager) {
        EXPECT_EQ(run({"xprop", "-id", *audience, "_NET_FRAME_EXTENTS"}).value_or(""),
                  "_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0\n");
    }
    expect_main_has_the_keyboard();
    ASSERT_TRUE(monitor_shows_slide(MONITOR_1, WIDE));

    // Keys go where the keyboard is, pressed at once: to the main window.
    struct Cut {
        const char* key;
        bool (*fill)(std::uint8_t, std::uint8_t, std::uint8_t);
    };
    for (const Cut cut : {Cut{"b", black}, Cut{"w", white}, Cut{"l", black}}) {
        SCOPED_TRACE(cut.key);
        ASSERT_TRUE(xdo({"key", cut.key}));
        EXPECT_TRUE(monitor_shows(MONITOR_1, cut.fill));
        ASSERT_TRUE(xdo({"key", cut.key}));
        EXPECT_TRUE(monitor_shows_slide(MONITOR_1, WIDE));
    }
    ASSERT_TRUE(xdo({"key", "v"}));
    const auto played = wait_record(vlc, 30s);
    ASSERT_TRUE(played);
    EXPECT_NE(std::find(played->args.begin(), played->args.end(), "--qt-fullscreen-screennumber=1"), played->args.end());
    expect_main_has_the_keyboard();
}

// A red clip made by mpv's own encoder, so that the test needs no video from elsewhere.
bool make_red_clip(const std::filesystem::path& out, int seconds = 30) {
    platform::SpawnOptions o;
    o.argv = {"mpv", "--no-config",
              "av://lavfi:color=c=red:size=320x240:rate=5:duration=" + std::to_string(seconds), "--o=" + out.string(),
              "--of=matroska", "--ovc=ffv1"};
    o.search_path = true;
    o.stdout_mode = platform::ChildOutput::Discard;
    o.stderr_mode = platform::ChildOutput::Discard;
    const auto ran = platform::run_capture(std::move(o));
    return ran && ran->first.code == 0 && std::filesystem::file_size(out) > 0;
}

// V with the real mpv (no vlc on PATH) as it comes: an empty configuration folder, so mpv
// picks its own video output (on a display with only a software renderer its SDL one, which
// takes no screen number). The player opens full screen on the audience monitor and nowhere
// on the other, where the main window stays in view.
TEST_P(DesktopEitherWay, VPlaysTheVideoWithMpvOnTheAudienceMonitor) {
    if (!run({"mpv", "--version"})) GTEST_SKIP() << "mpv is not installed";
    const auto clip = scratch.path() / "clip.mkv";
    ASSERT_TRUE(make_red_clip(clip));
    const auto config = scratch.path() / "player-config";
    std::filesystem::create_directories(config);
    ASSERT_NO_FATAL_FAILURE(start_with_deck(clip, {"XDG_CONFIG_HOME=" + config.string()}));
    ASSERT_NO_FATAL_FAILURE(attach_video());
    ASSERT_NO_FATAL_FAILURE(open_preferences());
    ASSERT_NO_FATAL_FAILURE(choose_monitor(1));
    ASSERT_TRUE(xdo({"key", "F5"}));
    ASSERT_TRUE(wait_for_audience_on(MONITOR_1));

    ASSERT_TRUE(xdo({"key", "v"}));
    std::optional<WindowGeometry> player;
    EXPECT_TRUE(eventually([&] {
        const auto found = run({"xdotool", "search", "--onlyvisible", "--class", "^mpv$"});
        const std::string id = found ? found->substr(0, found->find('\n')) : "";
        player = id.empty() ? std::nullopt : window_geometry(display(), id);
        return player == WindowGeometry{MONITOR_1.left, MONITOR_1.top, MONITOR_1.width, MONITOR_1.height};
    })) << "the player's window: " << (player ? std::to_string(player->left) + "," + std::to_string(player->top) + " " +
                                                   std::to_string(player->width) + "x" + std::to_string(player->height)
                                             : "none");
    const auto main_at = window_geometry(display(), main_window);
    ASSERT_TRUE(main_at);
    const Box main_box{main_at->left, main_at->top, main_at->left + main_at->width - 1, main_at->top + main_at->height - 1};
    const Box main_slide = on_root(DESKTOP_SLIDE_AREA, *main_at);
    const auto red = colour(255, 0, 0, 40);
    int red_on_audience = 0, red_on_main = 0, slide_on_main = 0;
    EXPECT_TRUE(wait_for_root([&](const platform::RgbaImage& s) {
        red_on_audience = find_pixels(s, box_of(MONITOR_1), red).first;
        red_on_main = find_pixels(s, main_box, red).first;
        slide_on_main = find_pixels(s, main_slide, white).first;
        // The 4:3 clip fitted on the 1280 x 1024 monitor: 1280 x 960.
        return red_on_audience > 1280 * 940 && red_on_main == 0 && slide_on_main > 100000;
    })) << red_on_audience << " red on the audience monitor, " << red_on_main << " red and " << slide_on_main
        << " white slide pixels in the main window";
}

enum class Player { Mpv, FakeVlc };

class DesktopPlayer : public Desktop, public ::testing::WithParamInterface<std::tuple<bool, Player>> {
protected:
    void SetUp() override { start_desktop(std::get<0>(GetParam())); }
};

INSTANTIATE_TEST_SUITE_P(Desktop, DesktopPlayer,
                         ::testing::Combine(::testing::Values(true, false), ::testing::Values(Player::Mpv, Player::FakeVlc)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Openbox" : "NoWindowManager") +
                                    (std::get<1>(info.param) == Player::Mpv ? "Mpv" : "FakeVlc");
                         });

// A player's window opens full screen on the projector and is given the keyboard: by openbox
// as it maps the window, by the player itself where no window manager runs (the fake does so;
// mpv as it comes, with its own video output, on either). The main window has the keyboard
// back while the player shows, so V, the clicker's key, stops the player; the other keys do
// nothing while it runs and turn the page once it is gone.
TEST_P(DesktopPlayer, TheMainWindowTakesTheKeyboardBackFromAPlayerSoVStopsIt) {
    const Player kind = std::get<1>(GetParam());
    std::string player_class;
    if (kind == Player::Mpv) {
        if (!run({"mpv", "--version"})) GTEST_SKIP() << "mpv is not installed";
        const auto clip = scratch.path() / "clip.mkv";
        // Longer than every wait of the test: a player that ends by itself gives the keyboard back.
        ASSERT_TRUE(make_red_clip(clip, 300));
        const auto config = scratch.path() / "player-config";
        std::filesystem::create_directories(config);
        ASSERT_NO_FATAL_FAILURE(start_with_deck(clip, {"XDG_CONFIG_HOME=" + config.string()}));
        player_class = "^mpv$";
    } else {
        ASSERT_NO_FATAL_FAILURE(start_with_deck());
        std::ofstream(vlc.string() + ".window") << MONITOR_1.left << "," << MONITOR_1.top << " " << MONITOR_1.width
                                                << "x" << MONITOR_1.height;
        std::ofstream(vlc.string() + ".stay") << "";
        player_class = "^FakePlayer$";
    }
    ASSERT_NO_FATAL_FAILURE(attach_video());
    ASSERT_NO_FATAL_FAILURE(open_preferences());
    ASSERT_NO_FATAL_FAILURE(choose_monitor(1));
    ASSERT_TRUE(xdo({"key", "F5"}));
    ASSERT_TRUE(wait_for_audience_on(MONITOR_1));
    expect_main_has_the_keyboard();

    ASSERT_TRUE(xdo({"key", "v"}));
    std::string player;
    ASSERT_TRUE(eventually([&] {
        const auto found = run({"xdotool", "search", "--onlyvisible", "--class", player_class});
        player = found ? found->substr(0, found->find('\n')) : "";
        return !player.empty() && window_geometry(display(), player) ==
                                      WindowGeometry{MONITOR_1.left, MONITOR_1.top, MONITOR_1.width, MONITOR_1.height};
    })) << "no player's window covers monitor 1";
    const auto pid_text = run({"xdotool", "getwindowpid", player});
    ASSERT_TRUE(pid_text) << "the player's window names no process";
    const int player_pid = std::stoi(*pid_text);
    const auto started = descendants_of(program->pid());
    ASSERT_NE(std::find(started.begin(), started.end(), player_pid), started.end()) << "not the program's player";

    // Back with the main window, and the player still shows on the projector (its red picture;
    // mpv fits the 4:3 clip in 1280 x 960).
    EXPECT_TRUE(eventually([&] { return focused() == std::stoul(main_window); })) << "the player kept the keyboard";
    expect_main_has_the_keyboard();
    const auto red = colour(255, 0, 0, 40);
    int red_on_audience = 0;
    EXPECT_TRUE(wait_for_root([&](const platform::RgbaImage& s) {
        red_on_audience = find_pixels(s, box_of(MONITOR_1), red).first;
        return red_on_audience > 1280 * 940;
    })) << red_on_audience << " red pixels on the audience monitor";
    ASSERT_TRUE(running(player_pid)) << "the player ended by itself";

    // The program drops the page keys while the player runs; V stops it.
    ASSERT_TRUE(xdo({"key", "Right"}));
    ASSERT_TRUE(xdo({"key", "v"}));
    EXPECT_TRUE(gone_within(player_pid, 30s)) << "V did not stop the player";
    EXPECT_TRUE(eventually([&] {
        return run({"xdotool", "search", "--onlyvisible", "--class", player_class}).value_or("").empty();
    })) << "the player's window is still shown";
    EXPECT_TRUE(monitor_shows_slide(MONITOR_1, WIDE));
    ASSERT_TRUE(xdo({"key", "Right"}));
    EXPECT_TRUE(monitor_shows_slide(MONITOR_1, TALL));
    expect_main_has_the_keyboard();
}

TEST_P(DesktopEitherWay, ChoosingAnotherMonitorMovesTheOpenWindow) {
    std::string audience;
    ASSERT_NO_FATAL_FAILURE(present_on_monitor_1(audience));

    // The same window goes over to monitor 0, and covers the main window there.
    ASSERT_NO_FATAL_FAILURE(choose_monitor(0));
    const auto moved = wait_for_audience_on(MONITOR_0);
    ASSERT_TRUE(moved) << "not full screen on monitor 0";
    EXPECT_EQ(*moved, audience);
    expect_main_has_the_keyboard();

    // Raised above it, the main window takes it back to monitor 1.
    ASSERT_TRUE(xdo({"windowraise", main_window}));
    const auto at = window_geometry(display(), main_window);
    ASSERT_TRUE(at);
    const Box combo = on_root(MONITOR_COMBO, *at);
    ASSERT_TRUE(wait_for_root([&](const platform::RgbaImage& s) { return shows_monitor_combo(s, combo); }));
    ASSERT_NO_FATAL_FAILURE(choose_monitor(1));
    const auto back = wait_for_audience_on(MONITOR_1);
    ASSERT_TRUE(back) << "not full screen on monitor 1 again";
    EXPECT_EQ(*back, audience);
    expect_main_has_the_keyboard();
    EXPECT_TRUE(monitor_shows_slide(MONITOR_1, WIDE));
}

// The projector's output switched off, as a cable pulled or a hand-shake lost does, and on again.
TEST_P(DesktopEitherWay, AProjectorThatDropsOutLeavesTheOperatorsMonitorAndComesBackAtOnce) {
    std::string audience;
    ASSERT_NO_FATAL_FAILURE(present_on_monitor_1(audience));
    ASSERT_TRUE(monitor_shows_slide(MONITOR_1, WIDE));
    const auto listed = grab_main();
    ASSERT_TRUE(listed);
    const auto combo_with_both = crop(*listed, MONITOR_COMBO);

    ASSERT_TRUE(run({"xrandr", "--output", "DUMMY1", "--off"}));
    // The preferences' list loses the monitor, and the audience window waits unseen.
    EXPECT_TRUE(wait_for_main([&](const auto& s) { return crop(s, MONITOR_COMBO) != combo_with_both; }));
    const auto mapped = [&] {
        return run({"xwininfo", "-id", audience}).value_or("").find("IsViewable") != std::string::npos;
    };
    EXPECT_TRUE(eventually([&] { return !mapped(); })) << "the audience window is still shown";
    // The main window is seen on the operator's monitor, and has the keyboard.
    const auto at = window_geometry(display(), main_window);
    ASSERT_TRUE(at);
    const Box slide = on_root(DESKTOP_SLIDE_AREA, *at);
    EXPECT_TRUE(wait_for_root([&](const platform::RgbaImage& s) { return find_pixels(s, slide, white).first > 100000; }));
    EXPECT_FALSE(mapped());
    expect_main_has_the_keyboard();

    // Back with no input from the operator; how soon is bench/desktop_return's figure.
    ASSERT_TRUE(run({"xrandr", "--output", "DUMMY1", "--auto", "--right-of", "DUMMY0"}));
    const auto back = wait_for_audience_on(MONITOR_1);
    ASSERT_TRUE(back) << "not full screen on monitor 1 again";
    EXPECT_EQ(*back, audience);
    expect_main_has_the_keyboard();
    EXPECT_TRUE(monitor_shows_slide(MONITOR_1, WIDE));
    EXPECT_TRUE(wait_for_main([&](const auto& s) { return crop(s, MONITOR_COMBO) == combo_with_both; }));
}

TEST_F(DesktopWithOpenbox, FullScreenIsAskedForAgainOnlyOnceTheWindowLeftIt) {
    std::string audience;
    ASSERT_NO_FATAL_FAILURE(present_on_monitor_1(audience));

    WindowStateSpy spy(display(), audience);
    ASSERT_EQ(spy.failure(), "");
    auto states = [&] { return spy.states(); };
    ASSERT_TRUE(eventually([&] { return !states().empty(); }));

    // Taken out of full screen by other means, it is asked for full screen again: a write seen
    // after the removal, and the window held full screen now, tell it.
    const std::size_t before = states().size();
    ASSERT_TRUE(run({"wmctrl", "-i", "-r", audience, "-b", "remove,fullscreen"}));
    ASSERT_TRUE(eventually([&] { return states().size() > before && fullscreen(audience) && covers(audience, MONITOR_1); }))
        << "not full screen again: " << net_wm_state(audience);
    EXPECT_TRUE(covers(audience, MONITOR_1));
    expect_main_has_the_keyboard();

    // Frames of both windows, the audience window's picture changing, ask nothing more.
    ASSERT_TRUE(xdo({"key", "Right"}));
    ASSERT_TRUE(monitor_shows_slide(MONITOR_1, TALL));
    ASSERT_TRUE(xdo({"key", "Left"}));
    ASSERT_TRUE(monitor_shows_slide(MONITOR_1, WIDE));
    const std::size_t settled = states().size();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(xdo({"key", "Right"}));
        ASSERT_TRUE(monitor_shows_slide(MONITOR_1, TALL));
        ASSERT_TRUE(xdo({"key", "Left"}));
        ASSERT_TRUE(monitor_shows_slide(MONITOR_1, WIDE));
    }
    EXPECT_EQ(states().size(), settled) << "the window manager was asked again";
    EXPECT_TRUE(covers(audience, MONITOR_1));
    expect_main_has_the_keyboard();
}

TEST_F(DesktopWithOpenbox, AMinimisedMainWindowSleepsAndTheAudienceWindowsKeysStillAct) {
    std::string audience;
    ASSERT_NO_FATAL_FAILURE(present_on_monitor_1(audience));
    ASSERT_TRUE(monitor_shows_slide(MONITOR_1, WIDE));

    // 10 s without input cost the minimised window no more than the shown one, give or take
    // the status figures' strip once a second (a loop that never sleeps uses all 10 s). The
    // last frames after input may come late on a busy machine: measured again then.
    const auto span = 10s;
    const long strip = ::sysconf(_SC_CLK_TCK) * 3 / 10;
    // Shown, it is already held to an idle program's share: a loop that spins either way
    // would otherwise pass.
    const long shown_bound = idle_ticks_allowed(span);
    const auto shown = quiet_spell_ticks(program->pid(), shown_bound, span, 3);
    ASSERT_TRUE(shown) << "the program ended";
    ASSERT_LE(*shown, shown_bound) << "ticks in 10 s shown and idle";
    ASSERT_TRUE(xdo({"windowminimize", "--sync", main_window}));
    const auto minimised = quiet_spell_ticks(program->pid(), *shown + strip, span, 3);
    ASSERT_TRUE(minimised);
    EXPECT_LE(*minimised, *shown + strip) << "ticks in 10 s minimised; shown: " << *shown;
    std::printf("[ticks] in 10 s: %ld shown, %ld minimised (bounds %ld and %ld)\n", *shown, *minimised, shown_bound,
                *shown + strip);

    // The audience window is served meanwhile: its keys turn the page.
    ASSERT_TRUE(xdo({"windowfocus", "--sync", audience, "key", "Right"}));
    EXPECT_TRUE(monitor_shows_slide(MONITOR_1, TALL));
    EXPECT_TRUE(covers(audience, MONITOR_1));
}

// While a video plays the program asks for a frame on every frame. With the main window
// minimised and no audience window no swap is shown, so nothing on screen paces them: the
// loop is paced at about the display's refresh rate. A loop that draws as fast as it can
// uses a whole core (thousands of frames a second); a paced one a small part of one.
TEST_F(DesktopWithOpenbox, AVideoPlayingBehindAMinimisedMainWindowIsPacedNotSpun) {
    ASSERT_NO_FATAL_FAILURE(start_with_deck());
    ASSERT_NO_FATAL_FAILURE(attach_video());
    std::ofstream(vlc.string() + ".stay") << "";  // plays until stopped
    ASSERT_TRUE(xdo({"key", "v"}));
    const auto played = wait_record(vlc, 30s);
    ASSERT_TRUE(played);
    ASSERT_TRUE(xdo({"windowminimize", "--sync", main_window}));

    const auto span = 10s;
    // 30 % of a core over 10 s (60 % under AddressSanitizer, where each frame costs more);
    // measured here: 2 to 3 %, against all of a core unpaced.
#if defined(__SANITIZE_ADDRESS__)
    const long allowed = ::sysconf(_SC_CLK_TCK) * 10 * 6 / 10;
#else
    const long allowed = ::sysconf(_SC_CLK_TCK) * 10 * 3 / 10;
#endif
    const auto used = quiet_spell_ticks(program->pid(), allowed, span, 3);
    ASSERT_TRUE(used);
    EXPECT_LE(*used, allowed) << "ticks in 10 s with the video playing behind the minimised window";
    std::printf("[ticks] in 10 s with the video playing behind the minimised window: %ld (bound %ld)\n", *used, allowed);
    EXPECT_TRUE(running(played->pid)) << "the video stopped";
}

TEST_F(DesktopWithOpenbox, AlwaysOnTopSetsAndClearsTheAboveState) {
    ASSERT_NO_FATAL_FAILURE(start_with_deck());
    ASSERT_NO_FATAL_FAILURE(open_preferences());
    const auto above = [&] { return net_wm_state(main_window).find("_NET_WM_STATE_ABOVE") != std::string::npos; };
    ASSERT_FALSE(above());
    ASSERT_TRUE(click(ALWAYS_ON_TOP_X, ALWAYS_ON_TOP_Y));
    EXPECT_TRUE(eventually(above));
    ASSERT_TRUE(click(ALWAYS_ON_TOP_X, ALWAYS_ON_TOP_Y));
    EXPECT_TRUE(eventually([&] { return !above(); }));
}

TEST_F(DesktopWithOpenbox, ClosingTheAudienceWindowThroughTheWindowManagerEndsPresentingOnce) {
    ASSERT_NO_FATAL_FAILURE(start_with_deck());
    ASSERT_NO_FATAL_FAILURE(open_preferences());
    ASSERT_NO_FATAL_FAILURE(choose_monitor(1));
    const auto gone = [&] {
        return eventually([&] {
            const auto list = run({"wmctrl", "-l"});
            return list && list->find("Audience View") == std::string::npos;
        });
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(xdo({"key", "F5"}));
        const auto audience = wait_for_audience_on(MONITOR_1);
        ASSERT_TRUE(audience);
        ASSERT_TRUE(run({"wmctrl", "-i", "-c", *audience}));
        EXPECT_TRUE(gone());
        expect_main_has_the_keyboard();
    }
}

}  // namespace
}  // namespace pralune::test
