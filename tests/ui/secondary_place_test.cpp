// Where the audience window goes, from the monitors the X server has: the placement rule and
// the monitor list's order, with no display.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform_window/secondary_place.h"

namespace pralune::test {
namespace {

using platform::DisplayInfo;
using platform::PlaceInputs;
using platform::ScreenArea;
using platform::SecondaryPlace;
using Kind = SecondaryPlace::Kind;

// The values run name, left, top, width, height, primary. The desk ends at x 1920, just where
// PROJECTOR starts, so the two touch without overlapping.
const DisplayInfo DESK{"DUMMY0", 0, 0, 1920, 1080, true};
const DisplayInfo PROJECTOR{"DUMMY1", 1920, 0, 1280, 1024, false};
const DisplayInfo PROJECTOR_AT_ORIGIN{"DUMMY1", 0, 0, 1280, 1024, false};  // --auto, --same-as
// Its right edge is -1280 + 1280 = 0, the desk's left edge, so a monitor at a negative position is
// covered too.
const DisplayInfo PROJECTOR_LEFT{"DUMMY1", -1280, 0, 1280, 1024, false};
const DisplayInfo PROJECTOR_SMALLER{"DUMMY1", 1920, 0, 1024, 768, false};
const DisplayInfo DESK_SMALLER{"DUMMY0", 0, 0, 1680, 1050, true};
// It starts at 1680, the width of DESK_SMALLER, so the pair still touches after the desk's change
// of mode.
const DisplayInfo PROJECTOR_NEXT_TO_SMALLER{"DUMMY1", 1680, 0, 1280, 1024, false};

constexpr ScreenArea FALLBACK{0, 0, 1920, 1080};

SecondaryPlace full_on(const DisplayInfo& m) { return {Kind::Fullscreen, platform::area_of(m)}; }
SecondaryPlace window_on(const DisplayInfo& m) { return {Kind::Windowed, platform::area_of(m)}; }
// The hidden cases compare with a default-constructed place, so its area has to match as well as
// its kind.
const SecondaryPlace HIDDEN{};

struct Case {
    const char* what;
    std::vector<DisplayInfo> monitors;
    // An index into `monitors`, which may lie past its end when the projector is off; nullopt
    // means that no monitor is named.
    std::optional<std::size_t> chosen;
    bool fullscreen;
    std::optional<std::size_t> main_monitor;
    SecondaryPlace expected;
    // Last and with a default, so that rows with a chosen monitor can leave it out; the rows that
    // name no monitor give their own.
    ScreenArea own = FALLBACK;
};

// In the mirrored rows both monitors start at 0,0, so a window on the projector would cover the
// desk: it is hidden while the main window is on the desk (index 0), yet shown when the main
// window is on the projector or the desk itself was chosen.
TEST(SecondaryPlace, TheChosenMonitorLitOrHiddenNeverOverTheDesk) {
    const std::vector<Case> cases = {
        {"projector lit: full screen on it", {DESK, PROJECTOR}, 1, true, 0, full_on(PROJECTOR)},
        {"not strict: a window at its area", {DESK, PROJECTOR}, 1, false, 0, window_on(PROJECTOR)},
        {"projector off: hidden, the index past the list", {DESK}, 1, true, 0, HIDDEN},
        {"no monitor at all: hidden", {}, 0, true, std::nullopt, HIDDEN},
        {"projector lit over the desk (--auto at +0+0): hidden", {DESK, PROJECTOR_AT_ORIGIN}, 1, true, 0, HIDDEN},
        {"mirrored, not strict: hidden as well", {DESK, PROJECTOR_AT_ORIGIN}, 1, false, 0, HIDDEN},
        {"mirrored but the main window on the projector: shown on it", {DESK, PROJECTOR_AT_ORIGIN}, 1, true, 1,
         full_on(PROJECTOR_AT_ORIGIN)},
        {"the desk chosen, the projector mirrored on it: on the desk, as chosen", {DESK, PROJECTOR_AT_ORIGIN}, 0, true, 0,
         full_on(DESK)},
        {"the desk chosen while the projector is dark: on the desk at once", {DESK}, 0, true, 0, full_on(DESK)},
        {"projector left of the desk", {DESK, PROJECTOR_LEFT}, 1, true, 0, full_on(PROJECTOR_LEFT)},
        {"projector's new mode", {DESK, PROJECTOR_SMALLER}, 1, true, 0, full_on(PROJECTOR_SMALLER)},
        {"desk's new mode, the projector moved along", {DESK_SMALLER, PROJECTOR_NEXT_TO_SMALLER}, 1, true, 0,
         full_on(PROJECTOR_NEXT_TO_SMALLER)},
        {"main window on no monitor: the chosen one is shown", {DESK, PROJECTOR}, 1, true, std::nullopt,
         full_on(PROJECTOR)},
        {"a monitor without area: hidden", {DESK, DisplayInfo{"X", 1920, 0, 0, 0, false}}, 1, true, 0, HIDDEN},
        {"no monitor named: full screen where its corner lies", {DESK, PROJECTOR}, std::nullopt, true, 0,
         full_on(PROJECTOR), ScreenArea{1920, 0, 800, 600}},
        {"no monitor named, not strict: its own area", {DESK, PROJECTOR}, std::nullopt, false, 0,
         SecondaryPlace{Kind::Windowed, ScreenArea{2000, 10, 800, 600}}, ScreenArea{2000, 10, 800, 600}},
        {"no monitor named and its corner on none: hidden", {DESK}, std::nullopt, true, 0, HIDDEN,
         ScreenArea{1920, 0, 1280, 1024}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The inputs hold a pointer to the row's list, so the row must outlive the call.
        const PlaceInputs in{&c.monitors, c.chosen, c.own, c.fullscreen, c.main_monitor};
        EXPECT_EQ(platform::place_secondary(in), c.expected);
    }
}

TEST(SecondaryPlace, TheMainWindowsMonitorHoldsItsCentre) {
    const std::vector<DisplayInfo> two{DESK, PROJECTOR};
    // The centre is (100 + 634, 100 + 422) = (734, 522), on the desk.
    EXPECT_EQ(platform::monitor_holding(two, {100, 100, 1268, 844}), 0u);
    // The centre's x is 1500 + 634 = 2134, past the desk's edge at 1920.
    EXPECT_EQ(platform::monitor_holding(two, {1500, 0, 1268, 844}), 1u);  // mostly over the projector
    // The centre (1930, 1050) is right of the desk and below the projector's 1024 rows. The desk
    // holds 40 x 80 = 3200 pixels of the window, the projector 60 x 24 = 1440, so the desk wins.
    EXPECT_EQ(platform::monitor_holding(two, {1880, 1000, 100, 100}), 0u);  // centre off both: the most overlap
    EXPECT_EQ(platform::monitor_holding(two, {5000, 5000, 100, 100}), std::nullopt);
}

TEST(MonitorList, TheServersOrderWhateverIsPrimary) {
    using platform::LitOutput;
    // Marks each primary monitor with a star, so one comparison checks both the order and the
    // flag.
    const auto names = [](const std::vector<DisplayInfo>& list) {
        std::vector<std::string> out;
        for (const auto& d : list) out.push_back(d.name + (d.is_primary ? "*" : ""));
        return out;
    };
    EXPECT_EQ(names(platform::monitors_of({{"A", 0, 0, 1, 1, false}, {"B", 1, 0, 1, 1, true}, {"C", 2, 0, 1, 1, false}})),
              (std::vector<std::string>{"A", "B*", "C"}));
    // With two outputs marked primary only the first keeps the mark; with none, in the next check,
    // the first one gets it.
    EXPECT_EQ(names(platform::monitors_of({{"A", 0, 0, 1, 1, true}, {"B", 1, 0, 1, 1, true}})),
              (std::vector<std::string>{"A*", "B"}));
    EXPECT_EQ(names(platform::monitors_of({{"A", 0, 0, 1, 1, false}, {"B", 1, 0, 1, 1, false}})),
              (std::vector<std::string>{"A*", "B"}));
    EXPECT_TRUE(platform::monitors_of({}).empty());
    const auto one = platform::monitors_of({LitOutput{"HDMI-1", -1280, 10, 1280, 1024, true}});
    EXPECT_EQ(one, (std::vector<DisplayInfo>{{"HDMI-1", -1280, 10, 1280, 1024, true}}));
}

}  // namespace
}  // namespace pralune::test
