#include "platform_window/keyboard_keeper.h"

#include <utility>

namespace pralune::platform {

void KeyboardKeeper::guard(std::optional<int> process_id) {
    if (process_id == guarded_) return;
    guarded_ = process_id;
    fresh_ = process_id.has_value();
    last_take_.reset();
}

bool KeyboardKeeper::look_due(bool keyboard_moved) {
    const bool fresh = std::exchange(fresh_, false);
    return armed() && (keyboard_moved || fresh);
}

bool KeyboardKeeper::take_back(std::optional<int> owner, Clock::time_point now) {
    if (!guarded_ || owner != guarded_) return false;
    // The first take is the player's whenever it comes: a player may open seconds after it
    // started.
    if (last_take_ && now - *last_take_ > SETTLE_TIME) return false;
    last_take_ = now;
    return true;
}

}  // namespace pralune::platform
