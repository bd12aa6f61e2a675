/*
 * Collects the times and the area for which frames and wakes were asked, and works out when the
 * loop must next act. Requests wait until begin_frame or take_wakes removes those that are due.
 * The two frame calls go in pairs: begin_frame serves requests and lifts any hold, end_frame may
 * set a new one.
 */
#include "platform_window/frame_schedule.h"

#include <algorithm>

namespace pralune::platform {

void FrameSchedule::repaint_at(Clock::time_point when) {
    if (std::find(repaints_.begin(), repaints_.end(), when) == repaints_.end()) repaints_.push_back(when);
}

void FrameSchedule::repaint_area(AreaBounds a) {
    if (!(a.right > a.left) || !(a.bottom > a.top)) return;
    area_ = area_ ? AreaBounds{std::min(area_->left, a.left), std::min(area_->top, a.top), std::max(area_->right, a.right),
                               std::max(area_->bottom, a.bottom)}
                  : a;
}

void FrameSchedule::wake_at(Clock::time_point when) {
    if (std::find(wakes_.begin(), wakes_.end(), when) == wakes_.end()) wakes_.push_back(when);
}

void FrameSchedule::keep_drawing(Clock::time_point now) {
    repaint_at(now);
    // begin_frame counts this down: from 2 to 1 it asks for another frame, from 1 to 0 it stops.
    settle_frames_ = 2;
}

void FrameSchedule::key_pressed(Clock::time_point now) {
    keep_drawing(now);
    held_until_.reset();
}

std::optional<FrameSchedule::Clock::time_point> FrameSchedule::next_deadline() const {
    std::optional<Clock::time_point> next;
    if (!repaints_.empty()) next = *std::min_element(repaints_.begin(), repaints_.end());
    // A held frame falls due once the hold ends; wakes are never held.
    if (held_until_ && (next || area_)) next = next ? std::max(*next, *held_until_) : *held_until_;
    if (!wakes_.empty()) {
        const auto first = *std::min_element(wakes_.begin(), wakes_.end());
        if (!next || first < *next) next = first;
    }
    return next;
}

bool FrameSchedule::take_wakes(Clock::time_point now) {
    return std::erase_if(wakes_, [&](Clock::time_point t) { return t <= now; }) > 0;
}

bool FrameSchedule::whole_frame_due(Clock::time_point now) const {
    return std::any_of(repaints_.begin(), repaints_.end(), [&](Clock::time_point t) { return t <= now; });
}

std::optional<AreaBounds> FrameSchedule::begin_frame(Clock::time_point now, bool part_allowed) {
    std::optional<AreaBounds> only;
    if (area_ && part_allowed && !whole_frame_due(now)) only = area_;
    area_.reset();
    std::erase_if(repaints_, [&](Clock::time_point t) { return t <= now; });
    // Comes after the erase above, which would otherwise remove this new request too.
    if (settle_frames_ > 0 && --settle_frames_ > 0) repaint_at(now);
    held_until_.reset();
    return only;
}

void FrameSchedule::end_frame(Clock::time_point began, Clock::time_point now, bool synced, Clock::duration period) {
    held_until_.reset();
    if (synced || !(area_ || whole_frame_due(now))) return;
    // With a period of 16 ms, a frame that took 5 holds the next for 11 more; one that took 20
    // holds nothing.
    if (began + period > now) held_until_ = began + period;
}

}  // namespace pralune::platform
