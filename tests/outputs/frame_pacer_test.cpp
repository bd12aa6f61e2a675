/*
 * Checks on a made-up clock when a frame pacer calls the next frame due and how each kind of send
 * moves that deadline.
 */
#include "outputs/frame_pacer.h"

#include <gtest/gtest.h>

namespace pralune {
namespace {

using namespace std::chrono_literals;
using Clock = FramePacer::Clock;

TEST(FramePacer, DeadlinesKeepToThePeriodRestartAfterAStallAndAfterANewPicture) {
    const Clock::time_point t0 = Clock::time_point{} + 1h;
    FramePacer pacer(10ms, t0);
    EXPECT_TRUE(pacer.due(t0));
    EXPECT_FALSE(pacer.due(t0 - 1us));

    struct Step {
        const char* what;
        Clock::duration sent_at;  // from t0
        bool out_of_turn;
        Clock::duration next;     // the deadline after it, from t0
    } steps[] = {
        {"on time", 0ms, false, 10ms},
        {"late wakes do not push the schedule back", 13ms, false, 20ms},
        {"", 29ms, false, 30ms},
        {"a stall starts again from the send, no burst", 75ms, false, 85ms},
        {"a new picture: a whole period after it", 88ms, true, 98ms},
        {"", 98ms, false, 108ms},
    };
    // The steps share one pacer, so their order matters. A send at 13 ms keeps to the grid and
    // gives 20, but by 75 ms the next grid point, 40, has passed, so the deadline becomes 75 + 10
    // = 85.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.out_of_turn) pacer.sent_out_of_turn(t0 + s.sent_at);
        else pacer.sent_on_schedule(t0 + s.sent_at);
        EXPECT_EQ(pacer.deadline(), t0 + s.next);
    }
    pacer.set_period(25ms);
    pacer.sent_on_schedule(t0 + 108ms);
    EXPECT_EQ(pacer.deadline(), t0 + 133ms) << "a new rate from the next deadline on";
}

}  // namespace
}  // namespace pralune
