// The audience window of the real program on a desktop of two monitors, with openbox (an
// EWMH window manager) and without a window manager: F5 opens it full screen on the monitor
// chosen in the preferences while the main window keeps the keyboard, choosing another
// monitor moves it, it is held full screen, and closing it through the window manager ends
// presenting; the main window's "Always on Top"; a projector that drops out and comes back;
// a minimised main window that sleeps, and one behind which a playing video is paced.
#include <gtest/gtest.h>

#include <fstream>

#include "desktop_rig.h"
#include "support/fake_programs.h"
#include "support/pdf_writer.h"
#include "support/scratch_dir.h"

namespace pralune::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Widgets of the 1268 x 844 main window, in its own pixels.
constexpr int OPTIONS_X = 1051, OPTIONS_Y = 57;  // "Opcoes"
constexpr int MONITOR_COMBO_X = 995, MONITOR_COMBO_Y = 380;
constexpr Box MONITOR_COMBO{873, 371, 1119, 389};
constexpr int MONITOR_ENTRY_X = 940;
constexpr int MONITOR_ENTRY_Y[] = {399, 421};  // the list's entries "1: ..." and "2: ..."
constexpr int ALWAYS_ON_TOP_X = 881, ALWAYS_ON_TOP_Y = 428;
constexpr Box DESKTOP_SLIDE_AREA{300, 230, 890, 780};

// The pages of the deck the tests present.
constexpr double WIDE = 960.0 / 540.0, TALL = 540.0 / 960.0;

Box box_of(MonitorArea m) { return Box{m.left, m.top, m.left + m.width - 1, m.top + m.height - 1}; }

// Polls `holds` until it does, for at most `timeout`.
template <class Holds>
bool eventually(Holds holds, std::chrono::seconds timeout = 30s) {
    const auto until = Clock::now() + timeout;
    do {
        if (holds()) return true;
        std::this_thread::sleep_for(100ms);
    } while (Clock::now() < until);
    return false;
}

class Desktop : public ::testing::Test {
protected:
    ScratchDir scratch;
    std::optional<TwoMonitorDesktop> desktop;
    bool window_manager = false;
    std::optional<platform::ChildProcess> program;
    std::string main_window;
    std::filesystem::path vlc;

    void start_desktop(bool with_window_manager) {
        window_manager = with_window_manager;
        desktop.emplace(scratch.path(), with_window_manager);
        if (!desktop->unavailable().empty()) GTEST_SKIP() << desktop->unavailable();
        ASSERT_EQ(desktop->failure(), "");
    }
    void TearDown() override {
        if (program) program->kill();
    }
    const PrivateDisplay& display() const { return desktop->display(); }
    std::optional<std::string> run(std::vector<std::string> argv) { return run_on_display(display(), std::move(argv)); }
    bool xdo(std::vector<std::string> args) { return test::xdo(display(), std::move(args)); }
    // The pointer stays where it clicked: moved on at once, it could be taken for the place of
    // the click by a frame that handles both.
    bool click(int x, int y) {
        return xdo({"mousemove", "--window", main_window, std::to_string(x), std::to_string(y), "click", "1"});
    }

    // A wide first page and a tall second one and a fake zenity that picks a clip: without
    // one given, an empty file played by a fake vlc; with one, the system's player plays it.
    void start_with_deck(std::optional<std::filesystem::path> real_clip = std::nullopt,
                         std::vector<std::string> env = {}) {
        PdfSpec doc;
        doc.pages = {text_page(960, 540, "One"), text_page(540, 960, "Two")};
        const auto pdf = scratch.path() / "deck.pdf";
        ASSERT_TRUE(write_pdf(pdf, doc));
        const auto bin = scratch.path() / "bin";
        const auto clip = real_clip ? *real_clip : scratch.write("clip.mp4", "");
        const auto zenity = install_fake(bin, "zenity");
        std::ofstream(zenity.string() + ".print") << clip.string() << "\n";
        if (!real_clip) vlc = install_fake(bin, "vlc");
        env.insert(env.end(), {"LC_ALL=C.UTF-8", "LANGUAGE=", "PATH=" + bin.string() + ":/usr/bin:/bin"});
        auto child = start_program(display(), scratch.path(), {"--pdf", pdf.string()}, env);
        ASSERT_TRUE(child) << child.error();
        program.emplace(std::move(*child));
        const auto window = find_window(display(), program->pid(), "Brisquel");
        ASSERT_TRUE(window);
        main_window = *window;
        ASSERT_TRUE(xdo({"windowfocus", "--sync", main_window}));
        // Ready for the pointer once the first page shows.
        ASSERT_TRUE(wait_for_main([](const auto& s) { return find_pixels(s, DESKTOP_SLIDE_AREA, white).first > 100000; }));
    }

    std::optional<platform::RgbaImage> grab_main() { return grab_window(display(), main_window, scratch.path() / "main.png"); }
    template <class Seen>
    std::optional<platform::RgbaImage> wait_for_main(Seen seen) {
        std::optional<platform::RgbaImage> shot;
        eventually([&] {
            shot = grab_main();
            return shot && seen(*shot);
        });
        return shot && seen(*shot) ? shot : std::nullopt;
    }
    std::optional<platform::RgbaImage> grab_root() {
        const auto path = scratch.path() / "root.png";
        if (!run({std::string(PRALUNE_TEST_PROGRAMS) + "/x11_grab", path.string()})) return std::nullopt;
        return read_png(path);
    }
    template <class Seen>
    bool wait_for_root(Seen seen) {
        return eventually([&] {
            const auto shot = grab_root();
            return shot && seen(*shot);
        });
    }

    // "+ Adicionar video neste slide" on the first page, answered by the fake zenity.
    void attach_video() {
        const auto add_fill = colour(31, 119, 130);
        const auto shot = wait_for_main([&](const auto& s) { return find_pixels(s, DESK_AREA, add_fill).first > 500; });
        ASSERT_TRUE(shot);
        const Box add = find_pixels(*shot, DESK_AREA, add_fill).second;
        ASSERT_TRUE(click((add.left + add.right) / 2, (add.top + add.bottom) / 2));
        // The dialog ran inside a frame; the pointer moving on brings the frame that shows its choice.
        ASSERT_TRUE(wait_record(scratch.path() / "bin" / "zenity", 30s));
        ASSERT_TRUE(xdo({"mousemove", "--window", main_window, "600", "830"}));
        ASSERT_TRUE(wait_for_main([](const auto& s) {
            return find_pixels(s, DESK_AREA, colour(58, 64, 64)).first > 500;  // "Remover video"
        }));
    }

    static bool shows_monitor_combo(const platform::RgbaImage& shot, Box combo = MONITOR_COMBO) {
        return find_pixels(shot, combo, colour(33, 51, 77, 3)).first > 2000;
    }
    void open_preferences() {
        ASSERT_TRUE(click(OPTIONS_X, OPTIONS_Y));
        ASSERT_TRUE(wait_for_main([](const auto& s) { return shows_monitor_combo(s); }));
    }

    // Picks the entry of monitor `index` in the open preferences' combo box.
    void choose_monitor(int index) {
        const auto before = grab_main();
        ASSERT_TRUE(before);
        const Box entry{MONITOR_COMBO.left, MONITOR_ENTRY_Y[index] - 6, MONITOR_COMBO.right, MONITOR_ENTRY_Y[index] + 6};
        const auto closed = crop(*before, entry);
        ASSERT_TRUE(click(MONITOR_COMBO_X, MONITOR_COMBO_Y));
        ASSERT_TRUE(wait_for_main([&](const auto& s) { return crop(s, entry) != closed; })) << "the list did not open";
        const auto combo = crop(*before, MONITOR_COMBO);
        ASSERT_TRUE(click(MONITOR_ENTRY_X, MONITOR_ENTRY_Y[index]));
        if (index != chosen_monitor) {
            ASSERT_TRUE(wait_for_main([&](const auto& s) { return crop(s, MONITOR_COMBO) != combo; }))
                << "the combo box still names the monitor it named";
        }
        chosen_monitor = index;
    }
    int chosen_monitor = 0;

    // The deck presented on monitor 1, chosen in the open preferences; the audience window.
    void present_on_monitor_1(std::string& audience) {
        ASSERT_NO_FATAL_FAILURE(start_with_deck());
        ASSERT_NO_FATAL_FAILURE(open_preferences());
        ASSERT_NO_FATAL_FAILURE(choose_monitor(1));
        ASSERT_TRUE(xdo({"key", "F5"}));
        const auto window = wait_for_audience_on(MONITOR_1);
        ASSERT_TRUE(window);
        audience = *window;
    }

    // The window of the program named so, once it is shown.
    std::optional<std::string> audience_window() { return find_window(display(), program->pid(), "Audience View"); }

    std::string net_wm_state(const std::string& window) { return run({"xprop", "-id", window, "_NET_WM_STATE"}).value_or(""); }
    bool fullscreen(const std::string& window) { return net_wm_state(window).find("_NET_WM_STATE_FULLSCREEN") != std::string::npos; }
    // Covers the monitor exactly, and is held full screen where a window manager runs.
    bool covers(const std::string& window, MonitorArea m) {
        return window_geometry(display(), window) == WindowGeometry{m.left, m.top, m.width, m.height} &&
               (!window_manager || fullscreen(window));
    }
    std::optional<std::string> wait_for_audience_on(MonitorArea m) {
        std::optional<std::string> window;
        const bool placed = eventually([&] {
            window = audience_window();
            return window && covers(*window, m);
        });
        if (!placed) return std::nullopt;
        return window;
    }
    std::optional<unsigned long> focused() {
        const auto out = run({"xdotool", "getwindowfocus"});
        if (!out || out->empty()) return std::nullopt;
        return std::stoul(*out);
    }
    void expect_main_has_the_keyboard() {
        EXPECT_EQ(focused(), std::stoul(main_window)) << "the keyboard went elsewhere";
    }

    bool monitor_shows(MonitorArea m, bool (*match)(std::uint8_t, std::uint8_t, std::uint8_t)) {
        return wait_for_root([&](const platform::RgbaImage& s) { return find_pixels(s, box_of(m), match).first == m.width * m.height; });
    }
    // The slide fitted on the monitor: white across most of it, `aspect` its width over its height.
    bool monitor_shows_slide(MonitorArea m, double aspect) {
        return wait_for_root([&](const platform::RgbaImage& s) {
            const Box b = find_pixels(s, box_of(m), white).second;
            return b.height() > m.height / 2 && std::abs(double(b.width()) / b.height() - aspect) < 0.03;
        });
    }
};

class DesktopEitherWay : public Desktop, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { start_desktop(GetParam()); }
};

class DesktopWithOpenbox : public Desktop {
protected:
    void SetUp() override { start_desktop(true); }
};

std::string desktop_name(const ::testing::TestParamInfo<bool>& info) { return info.param ? "Openbox" : "NoWindowManager"; }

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
bool make_red_clip(const std::filesystem::path& out) {
    platform::SpawnOptions o;
    o.argv = {"mpv", "--no-config", "av://lavfi:color=c=red:size=320x240:rate=5:duration=30", "--o=" + out.string(),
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

    // Every write of the window manager's state of the window, one line each.
    platform::SpawnOptions o;
    o.argv = {"stdbuf", "-oL", "xprop", "-spy", "-id", audience, "_NET_WM_STATE"};
    o.search_path = true;
    o.stdout_mode = platform::ChildOutput::Capture;
    o.stderr_mode = platform::ChildOutput::Discard;
    o.extra_env = {display().env()};
    auto spy = platform::ChildProcess::spawn(o);
    ASSERT_TRUE(spy) << spy.error();
    EndsWithTest spy_ends(*spy);
    auto states = [&] {
        (void)spy->try_wait();
        std::vector<bool> seen;  // full screen or not, in order
        std::istringstream lines(spy->captured_stdout());
        for (std::string line; std::getline(lines, line);) seen.push_back(line.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos);
        return seen;
    };
    ASSERT_TRUE(eventually([&] { return !states().empty(); }));

    // Taken out of full screen by other means, it is asked for full screen again.
    ASSERT_TRUE(run({"wmctrl", "-i", "-r", audience, "-b", "remove,fullscreen"}));
    ASSERT_TRUE(eventually([&] {
        const auto seen = states();
        const auto left = std::find(seen.begin(), seen.end(), false);
        return left != seen.end() && std::find(left, seen.end(), true) != seen.end();
    })) << "not full screen again";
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
    const auto shown = ticks_over(program->pid(), span);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(xdo({"windowminimize", "--sync", main_window}));
    const auto minimised = quiet_spell_ticks(program->pid(), *shown + strip, span, 3);
    ASSERT_TRUE(minimised);
    EXPECT_LE(*minimised, *shown + strip) << "ticks in 10 s minimised; shown: " << *shown;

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
