// When the shell's loop draws, wakes the application or sleeps, with no window.
#include <gtest/gtest.h>

#include "platform_window/frame_schedule.h"

namespace pralune::test {
namespace {

using namespace std::chrono_literals;
using platform::AreaBounds;
using platform::FrameSchedule;
const auto T0 = std::chrono::steady_clock::time_point{} + 1h;

TEST(FrameSchedule, AnEarlyRepaintLeavesALaterOneAndWakesDrawNothing) {
    FrameSchedule s;
    EXPECT_FALSE(s.next_deadline());  // nothing asked: the loop waits for input alone
    s.repaint_at(T0 + 300ms);
    s.repaint_at(T0 + 100ms);
    s.wake_at(T0 + 50ms);
    EXPECT_EQ(s.next_deadline(), T0 + 50ms);
    EXPECT_FALSE(s.frame_due(T0 + 60ms));
    EXPECT_TRUE(s.take_wakes(T0 + 60ms));
    EXPECT_FALSE(s.take_wakes(T0 + 60ms));
    EXPECT_EQ(s.next_deadline(), T0 + 100ms);
    ASSERT_TRUE(s.frame_due(T0 + 100ms));
    EXPECT_FALSE(s.begin_frame(T0 + 100ms, true));
    EXPECT_EQ(s.next_deadline(), T0 + 300ms);
    EXPECT_FALSE(s.frame_due(T0 + 200ms));
    s.begin_frame(T0 + 300ms, true);
    EXPECT_FALSE(s.next_deadline());
}

TEST(FrameSchedule, InputDrawsItsFrameAndOneMoreThenSleeps) {
    FrameSchedule s;
    s.keep_drawing(T0);
    ASSERT_TRUE(s.frame_due(T0));
    s.begin_frame(T0, true);
    ASSERT_TRUE(s.frame_due(T0 + 1ms)) << "the frame after input";
    s.begin_frame(T0 + 1ms, true);
    EXPECT_FALSE(s.frame_due(T0 + 1h));
    EXPECT_FALSE(s.next_deadline());
}

TEST(FrameSchedule, AnAreaAloneIsDrawnAloneAndJoinsTheOthersAskedBeforeTheFrame) {
    struct Case {
        const char* what;
        bool whole_due;
        bool part_allowed;
        bool part;
    };
    for (const Case c : {Case{"only areas", false, true, true}, Case{"a whole frame due too", true, true, false},
                         Case{"no part can be shown", false, false, false}}) {
        SCOPED_TRACE(c.what);
        FrameSchedule s;
        s.repaint_area({10, 20, 30, 40});
        s.repaint_area({5, 30, 25, 60});
        s.repaint_area({0, 0, 0, 10});  // empty: nothing
        if (c.whole_due) s.repaint_at(T0);
        ASSERT_TRUE(s.frame_due(T0));
        const auto only = s.begin_frame(T0, c.part_allowed);
        EXPECT_EQ(only.has_value(), c.part);
        if (c.part) {
            EXPECT_EQ(*only, (AreaBounds{5, 20, 30, 60}));
        }
        EXPECT_FALSE(s.frame_due(T0)) << "the area was served";
    }
}

}  // namespace
}  // namespace pralune::test
