/*
 * Replays queued pointer events into the pointer state, up to and including the next button
 * change, one call a frame.
 */
#include "platform_window/input_queue.h"

namespace pralune::platform {

bool InputQueue::take_pointer_frame() {
    bool took = false;
    while (!pointer_events_.empty()) {
        const PointerEvent e = pointer_events_.front();
        // Motion, Press, Release take two calls: the first stops after the press and returns
        // false, the second takes the release alone and returns true.
        if (e.kind == PointerEvent::Kind::Release && took) return false;
        pointer_events_.pop_front();
        took = true;
        switch (e.kind) {
            case PointerEvent::Kind::Motion:
                pointer_.at = e.at;
                pointer_.inside = true;
                break;
            case PointerEvent::Kind::Enter: pointer_.inside = true; break;
            case PointerEvent::Kind::Leave: pointer_.inside = false; break;
            case PointerEvent::Kind::Press:
            case PointerEvent::Kind::Release:
                pointer_.at = e.at;
                pointer_.buttons[static_cast<std::size_t>(e.button)] = e.kind == PointerEvent::Kind::Press;
                return pointer_events_.empty();
        }
    }
    return true;
}

}  // namespace pralune::platform
