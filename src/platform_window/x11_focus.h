#pragma once
// Showing a window without taking the keyboard from the one that has it (X11).
#include <SDL.h>

namespace pralune::platform {

// Shows a hidden window so that it does not take the keyboard focus: an EWMH user time of 0
// asks a window manager not to focus it, and the window is mapped here rather than by
// SDL_ShowWindow, which hands the focus to the window it shows when no window manager runs.
// On other video drivers it falls back to SDL_ShowWindow.
void show_without_focus(SDL_Window* window);

// Whether a window manager may give the window the keyboard by itself (the ICCCM input hint).
// A window manager focuses a window that enters full screen whatever its user time says
// (openbox does); with the hint off it only offers the focus (WM_TAKE_FOCUS), which SDL
// passes on as an event and does not take. Does nothing on other video drivers.
void set_focus_hint(SDL_Window* window, bool accepts_focus);

}  // namespace pralune::platform
