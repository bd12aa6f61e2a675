#pragma once
// Keeping the keyboard on the main window while a player the program started opens: whether
// to take it back after the keyboard moved. Plain code; the shell asks the window system who
// has the keyboard and takes it back when this says so.
#include <chrono>
#include <optional>

namespace pralune::platform {

// A player given the keyboard by its window manager (or taking it itself) leaves the
// operator's clicker keys with the player. Its windows are kept from the keyboard while it
// settles: from its first take until SETTLE_TIME has passed since the last take-back. After
// that a window of it that has the keyboard was given it by the operator (a click), and keeps
// it.
class KeyboardKeeper {
public:
    using Clock = std::chrono::steady_clock;
    // A window manager focuses a player when it maps its window and may do so again when the
    // player enters full screen or resizes to its video a moment later; on a busy machine
    // these steps come seconds apart. Counted from each take-back, the spell outlasts the
    // player's own steps, and ends long before an operator would reach for the player's window.
    static constexpr std::chrono::milliseconds SETTLE_TIME{3000};

    // The process whose windows are kept from the keyboard; nothing: none is. Another process
    // than the last one starts the guard anew.
    void guard(std::optional<int> process_id);
    bool armed() const { return guarded_.has_value(); }
    // Whether the keyboard must be looked at now: it moved, or the guard was just armed (the
    // player may have taken it before).
    bool look_due(bool keyboard_moved);
    // The keyboard went to a window of `owner` (nothing: to no window, or to one whose process
    // is not known) at `now`: whether the main window takes it back.
    bool take_back(std::optional<int> owner, Clock::time_point now);

private:
    std::optional<int> guarded_;
    bool fresh_ = false;                          // armed since the last look
    std::optional<Clock::time_point> last_take_;  // the last take-back for this process
};

}  // namespace pralune::platform
