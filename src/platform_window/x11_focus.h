#pragma once
// Keyboard focus of newly shown windows under X11.
#include <SDL.h>

namespace pralune::platform {

// Asks the window manager not to focus `window` when it is mapped: an EWMH user time of 0.
// Call while the window is still hidden. Does nothing on other video drivers.
void ask_not_to_focus_on_map(SDL_Window* window);

// Which window has the keyboard right now (X11 only; 0 elsewhere or when none).
unsigned long focused_x11_window(SDL_Window* any_window);

// Without a window manager SDL hands the focus to every window it shows; this gives it back
// to `previous` (from focused_x11_window) when `shown` took it. With a window manager the
// user time above does the job and nothing is done here.
void give_focus_back(SDL_Window* shown, unsigned long previous);

}  // namespace pralune::platform
