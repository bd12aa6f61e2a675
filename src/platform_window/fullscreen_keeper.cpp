#include "platform_window/fullscreen_keeper.h"

namespace pralune::platform {

void FullscreenKeeper::entered(Clock::time_point now) {
    asks_ = 0;
    asked_ = now;
    withheld_ = true;
}

FullscreenAsk FullscreenKeeper::look(const FullscreenSeen& seen, Clock::time_point now) {
    // Not shown: nothing to ask until it is mapped again, which is a change of its own.
    if (!seen.viewable) {
        if (asked_ && now >= *asked_ + ANSWER_TIME) asked_.reset();
        return FullscreenAsk::None;
    }
    if (seen.fullscreen && seen.in_place) {
        asks_ = 0;
        asked_.reset();
        withheld_ = false;
        return FullscreenAsk::None;
    }
    if (asked_ && now < *asked_ + ANSWER_TIME) return FullscreenAsk::None;
    asked_.reset();
    if (asks_ >= MAX_ASKS) return FullscreenAsk::None;
    ++asks_;
    asked_ = now;
    withheld_ = true;
    return seen.in_place ? FullscreenAsk::State : FullscreenAsk::Refit;
}

std::optional<FullscreenKeeper::Clock::time_point> FullscreenKeeper::answer_due() const {
    if (!asked_) return std::nullopt;
    return *asked_ + ANSWER_TIME;
}

}  // namespace pralune::platform
