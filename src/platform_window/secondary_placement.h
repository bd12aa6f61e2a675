#pragma once
// Shows a secondary window where the placement rule says (secondary_place.h), telling the
// window system only what changed: hidden, full screen on a monitor, or a window at an area.
// A full-screen window is kept so under a window manager without taking the keyboard from the
// main window. SDL for the title and decorations; X11 for the rest, where SDL would place a
// full-screen window by its own display bounds.
#include <SDL.h>

#include <optional>
#include <string>
#include <utility>

#include "platform_window/fullscreen_keeper.h"
#include "platform_window/secondary_place.h"
#include "platform_window/x11_event_hub.h"
#include "platform_window/x11_window_manager.h"

namespace pralune::platform {

class SecondaryPlacement {
public:
    using Clock = FullscreenKeeper::Clock;

    // For a window made hidden, `x11` its X window (0 on other video drivers, where SDL places
    // and shows it); `hub` hears what the window manager does to it.
    SecondaryPlacement(SDL_Window* window, XWindowId x11, X11EventHub& hub);

    // In a frame, before the window draws. `renewed`: the monitors or the monitor asked for
    // changed since the last call, so a manager that used up its asks is asked again.
    void apply(const SecondaryPlace& place, const std::string& title, bool decorated, bool renewed);
    // Between frames, after the hub heard of a change: of this window, or `window_manager`, a
    // window manager that started or ended; and once answer_due has come.
    void tend(bool window_manager, Clock::time_point now);
    // When a silent window manager counts as having answered the ask that is out (the
    // keeper's QUIET_TIME); nothing while none is out.
    std::optional<Clock::time_point> answer_due() const;
    // Hidden: it is not drawn.
    bool parked() const { return !shown_; }
    // Shown again since the last call: drawn whether or not its content changed.
    bool take_shown_again() { return std::exchange(shown_again_, false); }

private:
    void show_at(const SecondaryPlace& place, bool was_fullscreen);
    void look(Clock::time_point now, bool quiet);
    void sync_focus();
    void move_to(const ScreenArea& area);
    void ask_fullscreen_state(bool fullscreen);
    std::optional<WindowPlacement> seen() const;

    SDL_Window* window_;
    XWindowId x11_window_;
    X11EventHub* hub_;
    const X11State* x11_;  // null on other video drivers
    SecondaryPlace place_;  // as applied
    bool applied_once_ = false;
    std::string title_;
    bool decorated_ = true;
    bool shown_ = false;
    // A window manager holds the window: it may take it out of full screen, move it, and
    // give it the keyboard.
    bool managed_ = false;
    FullscreenKeeper keeper_;      // while managed and full screen
    bool focus_withheld_ = false;  // as the window system was told
    bool shown_again_ = false;
};

}  // namespace pralune::platform
