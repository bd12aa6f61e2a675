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
    bool in_place = false;    // it covers its monitor exactly
};

enum class FullscreenAsk {
    None,
    State,  // in place but not held full screen: ask for the state
    Move,   // off its monitor: laid over it again, the state asked once it is seen there
};

// An ask is answered by what the window manager does, however long it takes: while one is
// out, what the window shows on the way (a move, a resize, the state) asks nothing more, so a
// slow manager is not asked twice. A manager that then shows nothing more for QUIET_TIME has
// given its answer: what the window shows at that moment. Each change it shows starts that
// spell anew, so it bounds no answer, only the silence after one that left the window short
// of full screen. A window that is not held full screen in its place after an answer is asked
// again, at most MAX_ASKS times in one spell: a manager that keeps taking full screen away is
// then left alone until the window is given a place anew (entered or renewed), or until it
// holds the window full screen in its place for HELD_TIME, which ends the spell. A manager
// that fights the state answers each ask within a second; a shortcut, a dialog or a restart of
// the manager later in a show takes full screen away once, and is a spell of its own.
class FullscreenKeeper {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int MAX_ASKS = 3;
    static constexpr std::chrono::milliseconds QUIET_TIME{1500};
    static constexpr std::chrono::milliseconds HELD_TIME{4000};

    // Full screen was asked for in a new place (the window opened so), or, `moving`, the window
    // is being laid over its new place first and asked for the state once it is seen there.
    void entered(Clock::time_point now, bool moving = false);
    // The monitors or the operator's choice changed, and the place stayed: asks count anew.
    void renewed() { asks_ = 0; }
    // After each change of the window the window system reports.
    FullscreenAsk look(const FullscreenSeen& seen, Clock::time_point now);
    // Once answer_due has come with no change seen since: the manager's answer is `seen`.
    FullscreenAsk look_quiet(const FullscreenSeen& seen, Clock::time_point now);
    // When a manager that stays silent has answered; nothing while no ask is out, or while
    // the window is not shown (mapping it again is a change of its own).
    std::optional<Clock::time_point> answer_due() const;
    // From an ask until the window is seen full screen: a window manager gives the keyboard
    // to a window that enters full screen.
    bool focus_withheld() const { return withheld_; }
    // What is awaited; nothing once the window was seen held or the asks ran out.
    bool awaiting() const { return awaiting_ != Awaiting::Nothing; }

private:
    enum class Awaiting { Nothing, Move, State };
    FullscreenAsk ask(const FullscreenSeen& seen, Clock::time_point now);
    // Held full screen in its place since; nothing while it is not.
    void held(bool now_held, Clock::time_point now);


    int asks_ = 0;
    Awaiting awaiting_ = Awaiting::Nothing;
    std::optional<Clock::time_point> last_change_;  // while awaiting: the last change seen
    std::optional<Clock::time_point> held_since_;
    bool withheld_ = false;
};

}  // namespace pralune::platform
