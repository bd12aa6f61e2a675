#pragma once
// What a window manager does to a window that must stay where and how it was put (X11).
// On other video drivers nothing is reported and nothing is asked.
#include <SDL.h>

#include <optional>

namespace pralune::platform {

// An EWMH window manager runs on the window's screen (it names its check window on the root).
bool window_manager_running(SDL_Window* window);

// Where the window is and how the window manager holds it, as the X server says now.
struct WindowPlacement {
    bool viewable = false;
    bool fullscreen = false;              // _NET_WM_STATE_FULLSCREEN
    int left = 0, top = 0, width = 0, height = 0;  // the inner area, in root-window pixels
};
std::optional<WindowPlacement> window_placement(SDL_Window* window);

// Asks the window manager to hold the window full screen, or to let it go: written to the
// window's _NET_WM_STATE while it is unmapped (what a manager reads when it maps the window),
// sent to the manager once mapped. SDL's full screen is not used for these windows: it places
// them by SDL's display bounds, which go stale after a mode change.
void ask_fullscreen(SDL_Window* window, bool fullscreen = true);

// Moves and resizes the window's inner area, in root-window pixels, by the X server's own
// request; SDL hears of it as of any move.
void move_resize(SDL_Window* window, int left, int top, int width, int height);

// Unmaps the window and tells a window manager that it is withdrawn.
void withdraw(SDL_Window* window);

}  // namespace pralune::platform
