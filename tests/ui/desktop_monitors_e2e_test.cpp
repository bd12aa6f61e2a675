// The monitors changing under a show, as a venue changes them, on the two-monitor desktop
// with openbox and without a window manager: the projector switched off and on, lit again
// over the operator's monitor or mirrored, a mode change of either monitor, the operator's
// choice while the projector is dark, the projector moved around the operator's monitor, the
// primary monitor swapped, and quick off/on cycles. After each step: where the audience window
// is (full screen on the chosen monitor, or hidden, never over the desk), that the main window
// stays on the operator's monitor and keeps the keyboard, the preferences' monitor list and
// combo text, and that the program sleeps. A show lasts hours: full screen taken away time and
// again is asked back each time.
#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <sstream>

#include "desktop_fixture.h"
#include "platform_window/fullscreen_keeper.h"

namespace pralune::test {
namespace {

// One step of a sequence: xrandr calls made one after another without waiting, a monitor
// chosen in the preferences, or presenting stopped and started again (F5 twice).
struct MonitorStep {
    std::vector<std::vector<std::string>> xrandr;
    int choose = -1;
    bool present_again = false;
    const char* audience_on;  // the output whose area it covers; "" for hidden
    const char* combo;        // the combo box's text
    int listed;               // entries in the combo box's list
};
struct MonitorSequence {
    const char* name;
    std::vector<MonitorStep> steps;
};

using XrandrArgs = std::vector<std::string>;
const XrandrArgs PROJECTOR_OFF{"--output", "DUMMY1", "--off"};
const XrandrArgs PROJECTOR_ON{"--output", "DUMMY1", "--auto", "--right-of", "DUMMY0"};
const XrandrArgs PROJECTOR_RIGHT_OF{"--output", "DUMMY1", "--right-of", "DUMMY0"};
const char* const CHOSEN_COMBO = "2: DUMMY1 (1280x1024)";
const char* const NO_MONITOR_COMBO = "Nenhum monitor";

std::vector<MonitorSequence> monitor_sequences() {
    std::vector<XrandrArgs> cycles;
    for (int i = 0; i < 5; ++i) {
        cycles.push_back(PROJECTOR_OFF);
        cycles.push_back(PROJECTOR_ON);
    }
    return {
        {"ProjectorOffThenOn", {{{PROJECTOR_OFF}, -1, false, "", NO_MONITOR_COMBO, 1}, {{PROJECTOR_ON}, -1, false, "DUMMY1", CHOSEN_COMBO, 2}}},
        {"OffAutoAtTheOriginThenRightOf",
         {{{PROJECTOR_OFF}, -1, false, "", NO_MONITOR_COMBO, 1},
          {{{"--output", "DUMMY1", "--auto"}}, -1, false, "", CHOSEN_COMBO, 2},
          {{PROJECTOR_RIGHT_OF}, -1, false, "DUMMY1", CHOSEN_COMBO, 2}}},
        {"MirroredThenRightOf",
         {{{{"--output", "DUMMY1", "--same-as", "DUMMY0"}}, -1, false, "", CHOSEN_COMBO, 2}, {{PROJECTOR_RIGHT_OF}, -1, false, "DUMMY1", CHOSEN_COMBO, 2}}},
        {"OperatorsMonitorChangesMode",
         {{{{"--output", "DUMMY0", "--mode", "1680x1050"}}, -1, false, "DUMMY1", CHOSEN_COMBO, 2},
          {{{"--output", "DUMMY0", "--mode", "1920x1080"}}, -1, false, "DUMMY1", CHOSEN_COMBO, 2}}},
        // Presenting stopped and started again in the new mode opens a new window on it, which
        // follows the next mode change.
        {"ProjectorChangesMode",
         {{{{"--output", "DUMMY1", "--mode", "1024x768"}}, -1, false, "DUMMY1", "2: DUMMY1 (1024x768)", 2},
          {{{"--output", "DUMMY1", "--mode", "1280x1024"}}, -1, false, "DUMMY1", CHOSEN_COMBO, 2},
          {{{"--output", "DUMMY1", "--mode", "1024x768"}}, -1, false, "DUMMY1", "2: DUMMY1 (1024x768)", 2},
          {{}, -1, true, "DUMMY1", "2: DUMMY1 (1024x768)", 2},
          {{{"--output", "DUMMY1", "--mode", "1280x1024"}}, -1, false, "DUMMY1", CHOSEN_COMBO, 2}}},
        {"OperatorsMonitorChosenWhileTheProjectorIsDark",
         {{{PROJECTOR_OFF}, -1, false, "", NO_MONITOR_COMBO, 1},
          {{}, 0, false, "DUMMY0", "1: DUMMY0 (1920x1080)", 1},
          {{PROJECTOR_ON}, -1, false, "DUMMY0", "1: DUMMY0 (1920x1080)", 2},
          {{}, 1, false, "DUMMY1", CHOSEN_COMBO, 2}}},
        // The operator's monitor moves under the main window (openbox moves no window): the
        // window goes with it, never left over the room's picture.
        {"ProjectorAboveLeftOfBelowRightOf",
         {{{{"--output", "DUMMY1", "--above", "DUMMY0"}}, -1, false, "DUMMY1", CHOSEN_COMBO, 2},
          {{{"--output", "DUMMY1", "--left-of", "DUMMY0"}}, -1, false, "DUMMY1", CHOSEN_COMBO, 2},
          {{{"--output", "DUMMY1", "--below", "DUMMY0"}}, -1, false, "DUMMY1", CHOSEN_COMBO, 2},
          {{PROJECTOR_RIGHT_OF}, -1, false, "DUMMY1", CHOSEN_COMBO, 2}}},
        {"ProjectorMovedLeftOf",
         {{{{"--output", "DUMMY1", "--left-of", "DUMMY0"}}, -1, false, "DUMMY1", CHOSEN_COMBO, 2}, {{PROJECTOR_RIGHT_OF}, -1, false, "DUMMY1", CHOSEN_COMBO, 2}}},
        // The list keeps the server's order, so the choice, a place in it, names the projector
        // whatever is primary.
        {"PrimarySwapped",
         {{{{"--output", "DUMMY1", "--primary"}}, -1, false, "DUMMY1", CHOSEN_COMBO, 2},
          {{{"--output", "DUMMY0", "--primary"}}, -1, false, "DUMMY1", CHOSEN_COMBO, 2}}},
        {"FiveQuickOffOnCycles", {{cycles, -1, false, "DUMMY1", CHOSEN_COMBO, 2}}},
    };
}

using MonitorsParam = std::tuple<bool, MonitorSequence>;

class MonitorsChange : public Desktop, public ::testing::WithParamInterface<MonitorsParam> {
protected:
    void SetUp() override { start_desktop(std::get<0>(GetParam())); }

    // The area of an output as xrandr reports it now.
    std::optional<MonitorArea> output_area(const std::string& output) {
        const auto out = run({"xrandr"});
        if (!out) return std::nullopt;
        const std::regex line(output + " connected (primary )?([0-9]+)x([0-9]+)\\+(-?[0-9]+)\\+(-?[0-9]+)");
        std::smatch m;
        if (!std::regex_search(*out, m, line)) return std::nullopt;
        return MonitorArea{std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[2]), std::stoi(m[3])};
    }
    bool viewable(const std::string& window) {
        return run({"xwininfo", "-id", window}).value_or("").find("IsViewable") != std::string::npos;
    }
    std::string where(const std::string& window) {
        if (!viewable(window)) return "hidden";
        const auto g = window_geometry(display(), window);
        if (!g) return "unknown";
        return std::to_string(g->width) + "x" + std::to_string(g->height) + "+" + std::to_string(g->left) + "+" +
               std::to_string(g->top) + (window_manager && !fullscreen(window) ? " (not full screen)" : "");
    }

    // The main window above the audience window, for its widgets to be seen and clicked.
    void raise_main() { ASSERT_TRUE(xdo({"windowraise", main_window})); }

    // Where the main window lies from the operator's monitor's corner, as first placed.
    std::optional<WindowGeometry> main_offset;
    void note_main_offset() {
        const auto at = window_geometry(display(), main_window);
        const auto desk = output_area("DUMMY0");
        ASSERT_TRUE(at && desk);
        main_offset = WindowGeometry{at->left - desk->left, at->top - desk->top, at->width, at->height};
    }
    // On the operator's monitor at the same offset, kept inside it.
    std::optional<WindowGeometry> main_expected() {
        const auto desk = output_area("DUMMY0");
        if (!desk || !main_offset) return std::nullopt;
        const auto inside = [](int start, int offset, int size, int span) {
            return std::max(start, std::min(start + offset, start + span - size));
        };
        return WindowGeometry{inside(desk->left, main_offset->left, main_offset->width, desk->width),
                              inside(desk->top, main_offset->top, main_offset->height, desk->height), main_offset->width,
                              main_offset->height};
    }
    std::string place_of(const std::optional<WindowGeometry>& g) {
        if (!g) return "unknown";
        return std::to_string(g->width) + "x" + std::to_string(g->height) + "+" + std::to_string(g->left) + "+" +
               std::to_string(g->top);
    }

    // The combo box's picture for each text seen so far: a new text must look unlike the others.
    std::map<std::string, std::vector<std::uint8_t>> combos;
    void expect_combo(const std::string& text) {
        // Not hovered: the box is drawn lighter under the pointer.
        ASSERT_TRUE(xdo({"mousemove", "--window", main_window, "600", "830"}));
        const auto known = combos.find(text);
        const auto shot = wait_for_main([&](const platform::RgbaImage& s) {
            const auto c = crop(s, MONITOR_COMBO);
            if (known != combos.end()) return c == known->second;
            for (const auto& [other, seen] : combos) {
                if (c == seen) return false;
            }
            return shows_monitor_combo(s);
        });
        ASSERT_TRUE(shot) << "the combo box does not read \"" << text << "\"";
        if (known == combos.end()) combos.emplace(text, crop(*shot, MONITOR_COMBO));
    }
    // The open list shows `count` entries (one or two): its lowest changed row, the popup's
    // edge, lies below the first entry or below the second.
    void expect_listed(int count) {
        const Box right_of_texts{1060, MONITOR_ENTRY_Y[0] - 8, 1115, MONITOR_ENTRY_Y[1] + 30};
        const auto closed = grab_main();
        ASSERT_TRUE(closed);
        const auto lowest_change = [&](const platform::RgbaImage& open) {
            int lowest = -1;
            for (int y = right_of_texts.top; y <= right_of_texts.bottom; ++y) {
                const Box line{right_of_texts.left, y, right_of_texts.right, y};
                if (crop(open, line) != crop(*closed, line)) lowest = y;
            }
            return lowest;
        };
        ASSERT_TRUE(click(MONITOR_COMBO_X, MONITOR_COMBO_Y));
        const auto open = wait_for_main([&](const auto& s) { return lowest_change(s) >= 0; });
        ASSERT_TRUE(open) << "the list did not open";
        const int edge = lowest_change(*open);
        const int between = (MONITOR_ENTRY_Y[0] + MONITOR_ENTRY_Y[1]) / 2 + 11;
        EXPECT_EQ(edge > between, count > 1) << "entries: " << count << ", the list's edge at " << edge;
        // Closed again by another click on the combo box.
        ASSERT_TRUE(click(MONITOR_COMBO_X, MONITOR_COMBO_Y));
        ASSERT_TRUE(wait_for_main([&](const auto& s) { return lowest_change(s) < 0; })) << "the list did not close";
        ASSERT_TRUE(xdo({"mousemove", "--window", main_window, "600", "830"}));
    }

    long idle_bound = 0;
};

TEST_P(MonitorsChange, TheAudienceWindowIsOnTheChosenMonitorOrHiddenAndTheProgramSleeps) {
    const MonitorSequence& sequence = std::get<1>(GetParam());
    std::string audience;
    ASSERT_NO_FATAL_FAILURE(present_on_monitor_1(audience));
    ASSERT_TRUE(monitor_shows_slide(MONITOR_1, WIDE));
    ASSERT_NO_FATAL_FAILURE(expect_combo(CHOSEN_COMBO));
    ASSERT_NO_FATAL_FAILURE(note_main_offset());
    // What the settled program costs over 5 s, give or take the status figures' strip once a
    // second; a loop that never sleeps uses all of it. Presenting is already held to an idle
    // program's share: a loop that spins from F5 on would otherwise set its own bound.
    const auto span = 5s;
    const long settled_bound = idle_ticks_allowed(span);
    const auto settled = quiet_spell_ticks(program->pid(), settled_bound, span, 3);
    ASSERT_TRUE(settled) << "the program ended";
    ASSERT_LE(*settled, settled_bound) << "ticks in 5 s presenting, before any change of the monitors";
    idle_bound = *settled + ::sysconf(_SC_CLK_TCK) * 3 / 10;

    for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
        const MonitorStep& step = sequence.steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1));
        for (const auto& args : step.xrandr) {
            XrandrArgs argv{"xrandr"};
            argv.insert(argv.end(), args.begin(), args.end());
            ASSERT_TRUE(run(argv)) << "xrandr failed";
        }
        if (step.choose >= 0) {
            ASSERT_NO_FATAL_FAILURE(raise_main());
            ASSERT_NO_FATAL_FAILURE(choose_monitor(step.choose));
        }
        if (step.present_again) {
            ASSERT_TRUE(xdo({"key", "F5"}));
            ASSERT_TRUE(eventually([&] { return !audience_window(); })) << "still presenting";
            ASSERT_TRUE(xdo({"key", "F5"}));
        }
        const std::string on = step.audience_on;
        std::optional<MonitorArea> area;
        if (!on.empty()) {
            area = output_area(on);
            ASSERT_TRUE(area) << on << " is not lit";
        }
        if (step.present_again) {
            // Presenting again opens another window.
            std::optional<std::string> opened;
            ASSERT_TRUE(eventually([&] {
                opened = audience_window();
                return opened && *opened != audience;
            })) << "no new audience window";
            audience = *opened;
        }
        const auto placed = [&] { return area ? covers(audience, *area) : !viewable(audience); };
        EXPECT_TRUE(eventually(placed)) << "the audience window: " << where(audience);
        // A change of mode renders the cached pages anew, which may take a while on a busy
        // machine; a program that never sleeps stays over the bound in every spell.
        const auto spent = quiet_spell_ticks(program->pid(), idle_bound, span, 12);
        ASSERT_TRUE(spent) << "the program ended";
        EXPECT_LE(*spent, idle_bound) << "ticks in 5 s; settled: " << *settled;
        // Still so once the program had time to change it.
        EXPECT_TRUE(placed()) << "the audience window: " << where(audience);
        const auto main_at = window_geometry(display(), main_window);
        EXPECT_EQ(main_at, main_expected()) << "the main window: " << place_of(main_at) << ", the operator's monitor "
                                            << place_of(main_expected());
        expect_main_has_the_keyboard();
        ASSERT_NO_FATAL_FAILURE(raise_main());
        ASSERT_NO_FATAL_FAILURE(expect_combo(step.combo));
        ASSERT_NO_FATAL_FAILURE(expect_listed(step.listed));
        expect_main_has_the_keyboard();
        std::printf("[table] %s %s step %zu: audience %s, main %s, keyboard %s, combo \"%s\", %d listed, %ld ticks in 5 s (bound %ld)\n",
                    window_manager ? "openbox" : "no-wm", sequence.name, i + 1, where(audience).c_str(), place_of(main_at).c_str(),
                    focused() == std::stoul(main_window) ? "main" : "elsewhere", step.combo, step.listed, *spent,
                    idle_bound);
    }
}

std::string monitor_sequence_name(const ::testing::TestParamInfo<MonitorsParam>& info) {
    return std::string(std::get<1>(info.param).name) + (std::get<0>(info.param) ? "_Openbox" : "_NoWindowManager");
}

INSTANTIATE_TEST_SUITE_P(Desktop, MonitorsChange, ::testing::Combine(::testing::Values(true, false), ::testing::ValuesIn(monitor_sequences())),
                         monitor_sequence_name);

class DesktopOfTwo : public Desktop {
protected:
    std::optional<WindowStateSpy> spy;
    void spy_on(const std::string& window) {
        spy.emplace(display(), window);
        ASSERT_EQ(spy->failure(), "");
        ASSERT_TRUE(eventually([&] { return !states().empty(); }));
    }
    std::vector<bool> states() { return spy->states(); }
    // The window manager takes the window out of full screen: true once that was answered by
    // the window being full screen on monitor 1 again (a write seen after the removal, and the
    // window held there now).
    bool taken_out_and_back() {
        const std::size_t before = states().size();
        if (!run({"wmctrl", "-i", "-r", audience, "-b", "remove,fullscreen"})) return false;
        return eventually([&] { return states().size() > before && fullscreen(audience) && covers(audience, MONITOR_1); });
    }
    std::string audience;
    bool left_last() {
        const auto seen = states();
        return !seen.empty() && !seen.back();
    }
    // Frames of both windows: the page turned there and back.
    void turn_there_and_back() {
        ASSERT_TRUE(xdo({"key", "Right"}));
        ASSERT_TRUE(monitor_shows_slide(MONITOR_1, TALL));
        ASSERT_TRUE(xdo({"key", "Left"}));
        ASSERT_TRUE(monitor_shows_slide(MONITOR_1, WIDE));
    }
};

// The issue seen: openbox ended, F5 twice without it, openbox started again, and the window
// stayed out of full screen.
TEST_F(DesktopOfTwo, AWindowManagerThatStartsWhilePresentingHoldsTheWindowFullScreen) {
    ASSERT_NO_FATAL_FAILURE(start_desktop(true));
    std::string audience;
    ASSERT_NO_FATAL_FAILURE(present_on_monitor_1(audience));
    desktop->stop_openbox();
    window_manager = false;
    ASSERT_TRUE(xdo({"key", "F5"}));
    ASSERT_TRUE(eventually([&] { return !audience_window(); })) << "still presenting";
    ASSERT_TRUE(xdo({"key", "F5"}));
    const auto reopened = wait_for_audience_on(MONITOR_1);
    ASSERT_TRUE(reopened) << "not on monitor 1 without a window manager";

    desktop->start_openbox(scratch.path());
    ASSERT_EQ(desktop->failure(), "");
    window_manager = true;
    EXPECT_TRUE(wait_for_audience_on(MONITOR_1)) << "not full screen on monitor 1 under the new window manager: "
                                                 << net_wm_state(*reopened);
    EXPECT_TRUE(monitor_shows_slide(MONITOR_1, WIDE));
}

// A show lasts hours: a shortcut, a dialog or a restart of the window manager takes full
// screen away now and then, and each time it is asked back, not only the first three.
// (Without a window manager nothing but the program can take full screen away.)
TEST_F(DesktopOfTwo, FullScreenTakenAwayFiveTimesSecondsApartIsAskedBackEachTime) {
    ASSERT_NO_FATAL_FAILURE(start_desktop(true));
    ASSERT_NO_FATAL_FAILURE(present_on_monitor_1(audience));
    ASSERT_NO_FATAL_FAILURE(spy_on(audience));
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE(round);
        // Held full screen for a while in between: a pause of the show, twice the hold that
        // ends a spell of asks.
        std::this_thread::sleep_for(2 * platform::FullscreenKeeper::HELD_TIME);
        ASSERT_TRUE(taken_out_and_back()) << "not full screen again: " << net_wm_state(audience);
        expect_main_has_the_keyboard();
    }
    EXPECT_TRUE(monitor_shows_slide(MONITOR_1, WIDE));
}

TEST_F(DesktopOfTwo, AManagerThatKeepsTakingFullScreenAwayIsAskedThreeTimesThenLeftAlone) {
    ASSERT_NO_FATAL_FAILURE(start_desktop(true));
    ASSERT_NO_FATAL_FAILURE(present_on_monitor_1(audience));
    ASSERT_NO_FATAL_FAILURE(spy_on(audience));
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(taken_out_and_back()) << "not full screen again: " << net_wm_state(audience);
        expect_main_has_the_keyboard();
    }
    // The fourth time it is left as the manager put it, whatever frames follow.
    const std::size_t before = states().size();
    ASSERT_TRUE(run({"wmctrl", "-i", "-r", audience, "-b", "remove,fullscreen"}));
    ASSERT_TRUE(eventually([&] { return states().size() > before && left_last(); }));
    ASSERT_NO_FATAL_FAILURE(turn_there_and_back());
    ASSERT_NO_FATAL_FAILURE(turn_there_and_back());
    const auto seen = states();
    EXPECT_EQ(std::count(seen.begin() + static_cast<std::ptrdiff_t>(before), seen.end(), true), 0) << "asked a fourth time";
    EXPECT_TRUE(left_last());
    expect_main_has_the_keyboard();

    // The operator's new choice is asked for at once.
    ASSERT_TRUE(xdo({"windowraise", main_window}));
    ASSERT_NO_FATAL_FAILURE(choose_monitor(0));
    EXPECT_TRUE(wait_for_audience_on(MONITOR_0)) << "not full screen on monitor 0";
    expect_main_has_the_keyboard();
}

}  // namespace
}  // namespace pralune::test
