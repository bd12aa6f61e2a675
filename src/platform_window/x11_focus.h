#pragma once
// Showing a window without taking the keyboard from the one that has it (X11).
#include <SDL.h>

namespace pralune::platform {

// Shows a hidden window so that it does not take the keyboard focus: an EWMH user time of 0
// asks a window manager not to focus it, and the window is mapped here rather than by
// SDL_ShowWindow, which hands the focus to the window it shows when no window manager runs.
// On other video drivers it falls back to SDL_ShowWindow.
void show_without_focus(SDL_Window* window);

}  // namespace pralune::platform
