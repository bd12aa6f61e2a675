#include "platform_window/fullscreen_keeper.h"

namespace pralune::platform {

void FullscreenKeeper::entered(bool moving) {
    asks_ = 0;
    awaiting_ = moving ? Awaiting::Move : Awaiting::State;
    withheld_ = true;
}

FullscreenAsk FullscreenKeeper::look(const FullscreenSeen& seen) {
    // Not shown: nothing to ask until it is mapped again, which is a change of its own.
    if (!seen.viewable) return FullscreenAsk::None;
    if (seen.fullscreen && seen.in_place) {
        awaiting_ = Awaiting::Nothing;
        withheld_ = false;
        return FullscreenAsk::None;
    }
    switch (awaiting_) {
        case Awaiting::State: return FullscreenAsk::None;
        case Awaiting::Move:
            // The move is answered; the state is the same ask's second step.
            if (!seen.in_place) return FullscreenAsk::None;
            awaiting_ = Awaiting::State;
            return FullscreenAsk::State;
        case Awaiting::Nothing: break;
    }
    if (asks_ >= MAX_ASKS) return FullscreenAsk::None;
    ++asks_;
    withheld_ = true;
    awaiting_ = seen.in_place ? Awaiting::State : Awaiting::Move;
    return seen.in_place ? FullscreenAsk::State : FullscreenAsk::Move;
}

}  // namespace pralune::platform
