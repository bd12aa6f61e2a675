#pragma once
// Keeping a secondary window full screen under a window manager, and out of the keyboard
// until it is: what to ask after each change the window system reports. Plain code; the
// shell looks at the window and does what this says.
#include <chrono>
#include <optional>

namespace pralune::platform {

// The window as the window system shows it now.
struct FullscreenSeen {
    bool viewable = false;
    bool fullscreen = false;  // the window manager holds it full screen
    bool in_place = false;    // it covers its display exactly
};

enum class FullscreenAsk {
    None,
    State,  // in place but not held full screen: ask for the state alone
    Refit,  // laid over its display again and asked full screen anew
};

// A window manager may answer one ask in several steps (a move, a resize, then the state);
// what it shows in between is not an answer. An ask is taken as answered once the window is
// seen full screen in place, or as refused once ANSWER_TIME has passed without that; only
// then is it asked again, at most MAX_ASKS times in a row, so one that refuses is not asked
// for ever.
class FullscreenKeeper {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int MAX_ASKS = 3;
    static constexpr std::chrono::milliseconds ANSWER_TIME{500};

    // Full screen was asked for anew (the window opened so, or was given another place):
    // its answer is awaited and the asks are counted from none.
    void entered(Clock::time_point now);
    // After a change of the window, or once the answer is due (answer_due).
    FullscreenAsk look(const FullscreenSeen& seen, Clock::time_point now);
    // When the ask made last counts as refused; nothing while none is awaited.
    std::optional<Clock::time_point> answer_due() const;
    // From an ask until the window is seen full screen: a window manager gives the keyboard
    // to a window that enters full screen.
    bool focus_withheld() const { return withheld_; }

private:
    int asks_ = 0;
    std::optional<Clock::time_point> asked_;  // the ask awaiting its answer
    bool withheld_ = false;
};

}  // namespace pralune::platform
