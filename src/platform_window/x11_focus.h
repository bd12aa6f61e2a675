#pragma once
// Showing a window without taking the keyboard from the one that has it, and who has the
// keyboard (X11).
#include <expected>
#include <optional>
#include <string>

#include "platform_window/x11_state.h"

namespace pralune::platform {

// Shows a hidden window so that it does not take the keyboard focus: an EWMH user time of 0
// asks a window manager not to focus it, and the window is mapped here rather than by
// SDL_ShowWindow, which hands the focus to the window it shows when no window manager runs.
void show_without_focus(const X11State& x, XWindowId window);

// Whether a window manager may give the window the keyboard by itself (the ICCCM input hint).
// A window manager focuses a window that enters full screen whatever its user time says
// (openbox does); with the hint off it only offers the focus (WM_TAKE_FOCUS), which SDL
// passes on as an event and does not take.
void set_focus_hint(const X11State& x, XWindowId window, bool accepts_focus);

// The process whose window has the keyboard: the _NET_WM_PID of the focused window or of the
// nearest window above it. Nothing when no window has it (None, PointerRoot) and when no window
// on the way names its process. Fails when the window went away while it was looked at.
std::expected<std::optional<int>, std::string> keyboard_owner_pid(const X11State& x);

// Gives the window the keyboard: asked of an EWMH window manager where one runs (as a pager
// asks, which it does not refuse), set directly where none runs. Not for a window that is not
// shown: a manager would show it.
std::expected<void, std::string> take_keyboard(const X11State& x, XWindowId window);

}  // namespace pralune::platform
