#include "platform_window/desktop_watch.h"

#include "platform/log.h"
#include "platform_window/display_list.h"
#include "platform_window/secondary_windows.h"
#include "platform_window/x11_focus.h"
#include "platform_window/x11_window_manager.h"

namespace pralune::platform {

DesktopWatch::DesktopWatch(NativeWindow& main) : main_(&main), hub_(main.window) {
    hub_.watch_keyboard(main.x11);
    refresh_monitors(nullptr);
}

// The monitors from XRandR on the program's connection, read again only when RandR reports a
// change (SDL's display bounds go stale after a mode change); SDL's list on other video
// drivers. After the first read the main window goes back onto the operator's monitor where a
// change took it off (main_window_place.h).
bool DesktopWatch::refresh_monitors(const SecondaryWindows* secondaries) {
    std::vector<DisplayInfo> now = x11() ? monitors_of(read_lit_outputs(*x11())) : sdl_displays();
    const bool first = monitors_.generation() == 0;
    if (!monitors_.replace(std::move(now))) return false;
    if (!first) {
        const auto audience = secondaries ? secondaries->asked_monitor() : std::nullopt;
        if (const auto to = monitors_.follow_outputs(main_area(), audience)) {
            SDL_SetWindowPosition(main_->window, to->left, to->top);
        }
        main_moved_ = false;
    }
    return true;
}

bool DesktopWatch::sdl_displays_changed(const SecondaryWindows& secondaries) {
    return !x11() && refresh_monitors(&secondaries);
}

// The main window's inner area as the X server has it now; SDL's on other video drivers.
ScreenArea DesktopWatch::main_area() const {
    if (x11()) {
        if (const auto at = window_placement(*x11(), main_->x11)) return {at->left, at->top, at->width, at->height};
    }
    ScreenArea a;
    SDL_GetWindowPosition(main_->window, &a.left, &a.top);
    SDL_GetWindowSize(main_->window, &a.width, &a.height);
    return a;
}

std::optional<std::size_t> DesktopWatch::main_monitor() const {
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(main_->window, &x, &y);
    SDL_GetWindowSize(main_->window, &w, &h);
    return monitors_.holding(ScreenArea{x, y, w, h});
}

// The main window's home follows where the operator puts it; an output's move in the same
// pass is the monitors' change, which keeps it.
bool DesktopWatch::follow(SecondaryWindows& secondaries, Clock::time_point now) {
    const bool main_moved = std::exchange(main_moved_, false);
    bool monitors_changed = false;
    if (x11() && hub_.take_monitor_change()) {
        monitors_changed = refresh_monitors(&secondaries);
    } else if (main_moved) {
        monitors_.main_window_at(main_area());
    }
    if (!x11()) return monitors_changed;
    secondaries.tend(hub_.take_window_manager_change(), now);
    // The main window takes the keyboard back from a player's window (keyboard_keeper.h); not
    // while it is minimised or hidden: a window manager would show it to give it the keyboard.
    if (keyboard_keeper_.look_due(hub_.take_keyboard_change()) && main_->shown()) {
        const auto owner = keyboard_owner_pid(*x11());
        if (!owner) log_warn("[pralune::window] " + owner.error());
        if (owner && keyboard_keeper_.take_back(*owner, now)) {
            if (auto taken = take_keyboard(*x11(), main_->x11); !taken) log_warn("[pralune::window] " + taken.error());
        }
    }
    return monitors_changed;
}

}  // namespace pralune::platform
