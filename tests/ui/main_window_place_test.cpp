// Keeping the main window on the operator's monitor when the outputs move, with the monitors
// of the two-monitor desktop: the operator's DUMMY0 (1920 x 1080) and the projector DUMMY1
// (1280 x 1024), in the server's order.
#include <gtest/gtest.h>

#include "platform_window/main_window_place.h"
#include "platform_window/monitor_model.h"

namespace pralune::test {
namespace {

using platform::DisplayInfo;
using platform::MainWindowHome;
using platform::ScreenArea;
using platform::ScreenPoint;

// The desk's monitor comes first and the projector second, so index 1 means the projector wherever
// a test passes an audience index. The desk's size can be changed to stand for a new video mode.
std::vector<DisplayInfo> desk_and_projector(int desk_left, int desk_top, int projector_left, int projector_top,
                                            int desk_width = 1920, int desk_height = 1080) {
    return {{"DUMMY0", desk_left, desk_top, desk_width, desk_height, true},
            {"DUMMY1", projector_left, projector_top, 1280, 1024, false}};
}

TEST(MainWindowPlace, AnOutputsMoveTakesTheWindowBackOntoItsMonitorAtTheSameOffset) {
    // A home is a monitor's name and the window's offset from that monitor's corner, while a
    // ScreenArea is in desktop coordinates. The two agree here only because the desk's monitor
    // started at 0, 0.
    const MainWindowHome desk{"DUMMY0", 327, 138};
    const ScreenArea window{327, 138, 1268, 844};
    // This is an index into the case's own monitor list, so the cases that list other monitors
    // pass their own.
    const std::optional<std::size_t> audience = 1;
    struct Case {
        const char* what;
        std::vector<DisplayInfo> monitors;
        std::optional<MainWindowHome> home;
        ScreenArea window;
        std::optional<std::size_t> audience;
        // Empty means the window is left where it is.
        std::optional<ScreenPoint> to;
    };
    // The target is the monitor's corner plus the home offset: 1024 + 138 = 1162 with the
    // projector above, 1280 + 327 = 1607 with it on the left. In the smaller mode 1024 + 700 would
    // hang off the edge, and a 1268 x 844 window is larger than 1024 x 768, so it goes to the
    // monitor's corner at 1024, 0. Fitting applies only to a window that has to move: one whose
    // home offset already matches its place stays, even reaching to 1607 + 1268 = 2875 on a 1920
    // wide monitor. When the monitor is gone, the old offset is carried over to the new one.
    const std::vector<Case> cases = {
        {"projector right of the desk: nothing moved", desk_and_projector(0, 0, 1920, 0), desk, window, audience, {}},
        {"projector above: the desk's monitor went down", desk_and_projector(0, 1024, 0, 0), desk, window, audience,
         ScreenPoint{327, 1162}},
        {"projector left of: the desk's monitor went right", desk_and_projector(1280, 0, 0, 0), desk, window, audience,
         ScreenPoint{1607, 138}},
        {"projector below: the desk's monitor stayed", desk_and_projector(0, 0, 0, 1080), desk, window, audience, {}},
        {"not presenting: still kept on its monitor", desk_and_projector(0, 1024, 0, 0), desk, window, std::nullopt,
         ScreenPoint{327, 1162}},
        {"a smaller mode: kept inside the monitor", desk_and_projector(1024, 0, 0, 0, 1024, 768),
         MainWindowHome{"DUMMY0", 700, 500}, ScreenArea{700, 500, 1268, 844}, audience, ScreenPoint{1024, 0}},
        {"its monitor stayed, the window hanging off it: left as the operator put it", desk_and_projector(0, 0, 0, 1080),
         MainWindowHome{"DUMMY0", 1607, 138}, ScreenArea{1607, 138, 1268, 844}, audience, {}},
        {"the projector below, the desk's monitor moved back from the right", desk_and_projector(0, 0, 0, 1080),
         MainWindowHome{"DUMMY0", 327, 138}, ScreenArea{1607, 138, 1268, 844}, audience, ScreenPoint{327, 138}},
        {"the operator put it on the projector: left there", desk_and_projector(0, 0, 1920, 0),
         MainWindowHome{"DUMMY1", 10, 10}, ScreenArea{1930, 10, 1268, 844}, audience, {}},
        {"its monitor gone, over the audience's: onto another", {{"DUMMY1", 0, 0, 1280, 1024, true}, {"HDMI-2", 1280, 0, 1920, 1080, false}},
         desk, window, std::optional<std::size_t>{0}, ScreenPoint{1280 + 327, 138}},
        {"its monitor gone, over the audience's, no other: stays", {{"DUMMY1", 0, 0, 1280, 1024, true}}, desk, window,
         std::optional<std::size_t>{0}, {}},
        {"its monitor gone, on another that is not the audience's: stays",
         {{"DUMMY1", 1920, 0, 1280, 1024, false}, {"HDMI-2", 0, 0, 1920, 1080, true}}, desk, window,
         std::optional<std::size_t>{0}, {}},
        {"its monitor gone, off every monitor: onto the first not the audience's",
         {{"DUMMY1", 0, 0, 1280, 1024, true}, {"HDMI-2", 5000, 0, 1920, 1080, false}}, desk,
         ScreenArea{3000, 2000, 1268, 844}, std::optional<std::size_t>{0}, ScreenPoint{5000 + 327, 138}},
        {"no home known, off every monitor: onto the first", desk_and_projector(0, 0, 1920, 0), std::nullopt,
         ScreenArea{-2000, 0, 1268, 844}, audience, ScreenPoint{0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The answer depends on these four arguments alone, so the cases can be reordered or added
        // to freely.
        EXPECT_EQ(platform::main_window_return(c.monitors, c.home, c.window, c.audience), c.to);
    }
}

TEST(MainWindowPlace, TheHomeIsTheMonitorThatHoldsTheWindowAndTheOffsetFromItsCorner) {
    const auto monitors = desk_and_projector(1280, 0, 0, 0);
    // The desk's monitor starts at x = 1280 here, so 1607 - 1280 = 327.
    EXPECT_EQ(platform::home_of(monitors, {1607, 138, 1268, 844}), (MainWindowHome{"DUMMY0", 327, 138}));
    // The window spans x from 100 to 1368, so 1180 of its columns are over the projector and 88
    // over the desk's monitor: the projector holds it. The offset may be negative, and -20 is kept
    // as it is.
    EXPECT_EQ(platform::home_of(monitors, {100, -20, 1268, 844}), (MainWindowHome{"DUMMY1", 100, -20}));
    // A window that touches no monitor has no home.
    EXPECT_EQ(platform::home_of(monitors, {9000, 9000, 10, 10}), std::nullopt);
}

// The shell's monitor model: a generation for each change of the list, and a main window that
// goes with its monitor once, then is at home where it went.
TEST(MonitorModel, CountsChangesAndTheMainWindowGoesWithItsMonitor) {
    platform::MonitorModel model;
    EXPECT_EQ(model.generation(), 0u);
    ASSERT_TRUE(model.replace(desk_and_projector(0, 0, 1920, 0)));
    // The caller can rely on the result to tell a real change from a repeated list, and the
    // generation stays at 1.
    EXPECT_FALSE(model.replace(desk_and_projector(0, 0, 1920, 0))) << "the same outputs are no change";
    EXPECT_EQ(model.generation(), 1u);
    // A place is the monitor's index in the list, and an unknown name gives none.
    EXPECT_EQ(model.place_of("DUMMY1"), 1u);
    EXPECT_EQ(model.place_of("HDMI-1"), std::nullopt);
    // This gives the model the home DUMMY0 at 327, 138. It has to come before the outputs change,
    // since the home is worked out against the list in force.
    model.main_window_at({327, 138, 1268, 844});

    // The projector placed above: the desk's monitor went down, and the window with it.
    ASSERT_TRUE(model.replace(desk_and_projector(0, 1024, 0, 0)));
    EXPECT_EQ(model.generation(), 2u);
    // The old coordinates now lie over the projector, which took the corner at 0, 0. Looking up
    // the window's present monitor would therefore give the wrong one, and follow_outputs has to
    // go by the remembered home.
    EXPECT_EQ(model.holding({327, 138, 1268, 844}), 1u);
    // The second argument is the audience's index. The desk's monitor now starts at y = 1024, and
    // 1024 + 138 = 1162.
    EXPECT_EQ(model.follow_outputs({327, 138, 1268, 844}, 1), (ScreenPoint{327, 1162}));
    // Once there, the next change that leaves the desk's monitor in place moves nothing.
    ASSERT_TRUE(model.replace({{"DUMMY0", 0, 1024, 1920, 1080, true}}));
    // The window is passed at the place it was sent to, which is the home offset from the corner
    // at 0, 1024, so there is nothing to move. The projector has left the list, hence no audience
    // index.
    EXPECT_EQ(model.follow_outputs({327, 1162, 1268, 844}, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace pralune::test
