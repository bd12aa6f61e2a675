#include "platform_window/fullscreen_keeper.h"

namespace pralune::platform {

void FullscreenKeeper::entered(Clock::time_point now, bool moving) {
    asks_ = 0;
    held_since_.reset();
    awaiting_ = moving ? Awaiting::Move : Awaiting::State;
    last_change_ = now;
    withheld_ = true;
}

void FullscreenKeeper::held(bool now_held, Clock::time_point now) {
    if (!now_held) {
        // Held long enough, the spell of asks is over: the next one starts with all of them.
        if (held_since_ && now - *held_since_ >= HELD_TIME) asks_ = 0;
        held_since_.reset();
    } else if (!held_since_) {
        held_since_ = now;
    }
}

FullscreenAsk FullscreenKeeper::look(const FullscreenSeen& seen, Clock::time_point now) {
    held(seen.viewable && seen.fullscreen && seen.in_place, now);
    // Not shown: nothing to ask until it is mapped again, which is a change of its own.
    if (!seen.viewable) {
        last_change_.reset();
        return FullscreenAsk::None;
    }
    if (seen.fullscreen && seen.in_place) {
        awaiting_ = Awaiting::Nothing;
        last_change_.reset();
        withheld_ = false;
        return FullscreenAsk::None;
    }
    switch (awaiting_) {
        case Awaiting::State: last_change_ = now; return FullscreenAsk::None;
        case Awaiting::Move:
            last_change_ = now;
            // The move is answered; the state is the same ask's second step.
            if (!seen.in_place) return FullscreenAsk::None;
            awaiting_ = Awaiting::State;
            return FullscreenAsk::State;
        case Awaiting::Nothing: break;
    }
    return ask(seen, now);
}

FullscreenAsk FullscreenKeeper::look_quiet(const FullscreenSeen& seen, Clock::time_point now) {
    const auto due = answer_due();
    if (!due || now < *due) return FullscreenAsk::None;
    // The manager is done with the ask: whatever it left is its answer.
    held(seen.viewable && seen.fullscreen && seen.in_place, now);
    awaiting_ = Awaiting::Nothing;
    last_change_.reset();
    if (!seen.viewable) return FullscreenAsk::None;
    if (seen.fullscreen && seen.in_place) {
        withheld_ = false;
        return FullscreenAsk::None;
    }
    return ask(seen, now);
}

FullscreenAsk FullscreenKeeper::ask(const FullscreenSeen& seen, Clock::time_point now) {
    if (asks_ >= MAX_ASKS) return FullscreenAsk::None;
    ++asks_;
    withheld_ = true;
    awaiting_ = seen.in_place ? Awaiting::State : Awaiting::Move;
    last_change_ = now;
    return seen.in_place ? FullscreenAsk::State : FullscreenAsk::Move;
}

std::optional<FullscreenKeeper::Clock::time_point> FullscreenKeeper::answer_due() const {
    if (awaiting_ == Awaiting::Nothing || !last_change_) return std::nullopt;
    return *last_change_ + QUIET_TIME;
}

}  // namespace pralune::platform
