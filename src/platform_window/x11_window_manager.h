#pragma once
// What a window manager does to a window that must stay where and how it was put (X11).
#include <optional>

#include "platform_window/x11_state.h"

namespace pralune::platform {

// An EWMH window manager runs on the screen (it names its check window on the root).
bool window_manager_running(const X11State& x);

// Where the window is and how the window manager holds it, as the X server says now.
struct WindowPlacement {
    bool viewable = false;
    bool fullscreen = false;              // _NET_WM_STATE_FULLSCREEN
    int left = 0, top = 0, width = 0, height = 0;  // the inner area, in root-window pixels
};
// Nothing when the window is gone.
std::optional<WindowPlacement> window_placement(const X11State& x, XWindowId window);

// Asks the window manager to hold the window full screen, or to let it go: written to the
// window's _NET_WM_STATE while it is unmapped (what a manager reads when it maps the window),
// sent to the manager once mapped. SDL's full screen is not used for these windows: it places
// them by SDL's display bounds, which go stale after a mode change.
void ask_fullscreen(const X11State& x, XWindowId window, bool fullscreen = true);

// Moves and resizes the window's inner area, in root-window pixels, by the X server's own
// request; SDL hears of it as of any move.
void move_resize(const X11State& x, XWindowId window, int left, int top, int width, int height);

// Unmaps the window and tells a window manager that it is withdrawn.
void withdraw(const X11State& x, XWindowId window);

}  // namespace pralune::platform
