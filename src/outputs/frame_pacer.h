#pragma once
// Deadline pacing for a feed that repeats its picture at a frame rate. Each deadline is
// the previous one plus the period, so a thread that wakes a little late does not push
// every later picture back; after a stall of a period or more the schedule starts again
// from the send instead of catching up in a burst.
#include <chrono>

namespace pralune {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    // The first send is due at `first`.
    FramePacer(Clock::duration period, Clock::time_point first) : period_(period), deadline_(first) {}

    // When the next repeat is due.
    Clock::time_point deadline() const { return deadline_; }
    bool due(Clock::time_point now) const { return now >= deadline_; }
    // Takes effect from the next deadline on.
    void set_period(Clock::duration period) { period_ = period; }

    // The repeat due at deadline() went out at `now`.
    void sent_on_schedule(Clock::time_point now) {
        deadline_ += period_;
        if (deadline_ <= now) deadline_ = now + period_;
    }
    // A picture went out of turn at `now` (a new one goes out at once): the repeats keep a
    // whole period after it.
    void sent_out_of_turn(Clock::time_point now) { deadline_ = now + period_; }

private:
    Clock::duration period_;
    Clock::time_point deadline_;
};

}  // namespace pralune
