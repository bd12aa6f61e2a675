#pragma once
// Showing a window without taking the keyboard from the one that has it, and who has the
// keyboard (X11).
#include <SDL.h>

#include <expected>
#include <optional>
#include <string>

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

// The process whose window has the keyboard on the display of `any`: the _NET_WM_PID of the
// focused window or of the nearest window above it. Nothing when no window has it (None,
// PointerRoot), when no window on the way names its process, and on other video drivers. Fails
// when the window went away while it was looked at.
std::expected<std::optional<int>, std::string> keyboard_owner_pid(SDL_Window* any);

// Gives the window the keyboard: asked of an EWMH window manager where one runs (as a pager
// asks, which it does not refuse), set directly where none runs. Not for a window that is not
// shown: a manager would show it. Does nothing on other video drivers.
std::expected<void, std::string> take_keyboard(SDL_Window* window);

}  // namespace pralune::platform
