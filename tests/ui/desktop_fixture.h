#pragma once
// The real program on the two-monitor desktop (desktop_rig.h), with openbox or without a
// window manager: its main window's widgets, the deck it presents, and what the tests look at
// (the audience window's place, the keyboard, the monitor combo box).
#include <gtest/gtest.h>

#include <fstream>

#include "desktop_rig.h"
#include "support/fake_programs.h"
#include "support/pdf_writer.h"
#include "support/scratch_dir.h"

namespace pralune::test {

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

inline Box box_of(MonitorArea m) { return Box{m.left, m.top, m.left + m.width - 1, m.top + m.height - 1}; }

// Polls `holds` until it does, for at most `timeout`.
template <class Holds>
inline bool eventually(Holds holds, std::chrono::seconds timeout = 30s) {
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
        if (program) kill_with_children(*program);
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

inline std::string desktop_name(const ::testing::TestParamInfo<bool>& info) { return info.param ? "Openbox" : "NoWindowManager"; }

}  // namespace pralune::test
