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

// Frames asked for on every frame (a video playing) with no swap that waits for the vertical
// blank are held to one a refresh period; a synced swap spaced them already; a frame after a
// quiet spell, a key's frame, and wakes, are never held.
TEST(FrameSchedule, FramesThatFollowOneAnotherAreSpacedByTheRefreshUnlessASwapWaited) {
    const auto period = 16ms;
    struct Case {
        const char* what;
        bool asked_again;  // the frame asks for the next one before it ends
        bool synced;
        std::optional<std::chrono::milliseconds> next_at;  // the next frame's deadline after T0
    };
    for (const Case c : {Case{"following, no swap waited", true, false, 16ms},
                         Case{"following, the swap waited", true, true, 1ms},
                         Case{"after a quiet spell", false, false, std::nullopt}}) {
        SCOPED_TRACE(c.what);
        FrameSchedule s;
        s.repaint_at(T0);
        ASSERT_TRUE(s.frame_due(T0));
        s.begin_frame(T0, true);
        if (c.asked_again) s.repaint_at(T0 + 1ms);
        s.end_frame(T0, T0 + 5ms, c.synced, period);
        if (!c.next_at) {
            EXPECT_FALSE(s.next_deadline());
            s.repaint_at(T0 + 7ms);  // a key, a result: drawn at once
            EXPECT_TRUE(s.frame_due(T0 + 7ms));
            continue;
        }
        EXPECT_EQ(s.next_deadline(), T0 + *c.next_at);
        EXPECT_EQ(s.frame_due(T0 + 5ms), c.synced) << "the frame ended at 5 ms";
        EXPECT_TRUE(s.frame_due(T0 + 16ms));
    }

    // A frame slower than the period is followed at once; wakes and areas wait for nothing
    // but their own time and the hold.
    FrameSchedule slow;
    slow.repaint_at(T0);
    slow.begin_frame(T0, true);
    slow.repaint_at(T0);
    slow.end_frame(T0, T0 + 40ms, false, period);
    EXPECT_TRUE(slow.frame_due(T0 + 40ms));

    FrameSchedule held;
    held.repaint_at(T0);
    held.begin_frame(T0, true);
    held.repaint_area({0, 0, 10, 10});
    held.wake_at(T0 + 2ms);
    held.end_frame(T0, T0 + 1ms, false, period);
    EXPECT_EQ(held.next_deadline(), T0 + 2ms);
    EXPECT_TRUE(held.take_wakes(T0 + 2ms));
    EXPECT_FALSE(held.frame_due(T0 + 2ms));
    EXPECT_EQ(held.next_deadline(), T0 + 16ms);
    EXPECT_TRUE(held.frame_due(T0 + 16ms));

    // A key pressed while a frame is held (a video or a feed drawing on every frame) turns
    // the page at once; the frame after it, for the GUI to settle, is spaced again.
    FrameSchedule keyed;
    keyed.repaint_at(T0);
    keyed.begin_frame(T0, true);
    keyed.repaint_at(T0 + 1ms);
    keyed.end_frame(T0, T0 + 2ms, false, period);
    ASSERT_FALSE(keyed.frame_due(T0 + 3ms));
    keyed.key_pressed(T0 + 3ms);
    ASSERT_TRUE(keyed.next_deadline());
    EXPECT_LE(*keyed.next_deadline(), T0 + 3ms) << "the loop sleeps no longer";
    ASSERT_TRUE(keyed.frame_due(T0 + 3ms));
    keyed.begin_frame(T0 + 3ms, true);
    keyed.end_frame(T0 + 3ms, T0 + 5ms, false, period);
    EXPECT_FALSE(keyed.frame_due(T0 + 5ms));
    EXPECT_EQ(keyed.next_deadline(), T0 + 19ms);
}

}  // namespace
}  // namespace pralune::test
