#pragma once
// When the shell's loop draws a frame, wakes the application, or sleeps. Plain code: the loop
// sleeps until next_deadline() or input, whichever comes first.
//
// Frames that follow one another are spaced by the display's refresh: by a swap that waits
// for the vertical blank, else by holding the next frame until a refresh period after the
// one before began. A frame after a quiet spell (nothing was asked for when the last one
// ended), and a key's frame, are drawn at once.
#include <chrono>
#include <optional>
#include <vector>

namespace pralune::platform {

// An area of the main window in logical points, by its edges.
struct AreaBounds {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const AreaBounds&) const = default;
};

// Whether two boxes share some of their inside (edges that touch do not).
inline bool overlap(const AreaBounds& a, const AreaBounds& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

class FrameSchedule {
public:
    using Clock = std::chrono::steady_clock;

    // Every request is kept until a frame serves it, so an early repaint never swallows a
    // later one that was asked for.
    void repaint_at(Clock::time_point when);
    // A frame in which only this area may change; areas asked for before one frame join.
    void repaint_area(AreaBounds area);
    void wake_at(Clock::time_point when);
    // Input changes what the GUI shows: a frame now and one more after it, for it to settle.
    void keep_drawing(Clock::time_point now);
    // A key pressed: as keep_drawing, and its frame is not held by the spacing of the frames
    // before it (a page turn waits for nothing); the frames after it are spaced again.
    void key_pressed(Clock::time_point now);

    // The next time a frame or a wake falls due; nothing when neither was asked for.
    std::optional<Clock::time_point> next_deadline() const;
    bool frame_due(Clock::time_point now) const { return (area_ || whole_frame_due(now)) && !held(now); }
    // Removes the wakes due by `now`; true when there was one.
    bool take_wakes(Clock::time_point now);

    // Serves what is due at `now` by the frame that begins. Gives the area to be drawn alone
    // when only that was asked for and `part_allowed`; nothing means a whole frame.
    std::optional<AreaBounds> begin_frame(Clock::time_point now, bool part_allowed);
    // The frame that began at `began` ended at `now`. Unless one of its swaps waited for the
    // vertical blank (`synced`), a frame already asked for waits until `period` after `began`.
    void end_frame(Clock::time_point began, Clock::time_point now, bool synced, Clock::duration period);

private:
    bool whole_frame_due(Clock::time_point now) const;
    bool held(Clock::time_point now) const { return held_until_ && now < *held_until_; }

    std::vector<Clock::time_point> repaints_;
    std::vector<Clock::time_point> wakes_;
    std::optional<AreaBounds> area_;
    int settle_frames_ = 0;
    std::optional<Clock::time_point> held_until_;  // the next frame begins no earlier
};

}  // namespace pralune::platform
