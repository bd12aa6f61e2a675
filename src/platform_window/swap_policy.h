#pragma once
// Which swap of a frame waits for the vertical blank, and how long a refresh lasts: plain
// code that feeds the frame schedule (frame_schedule.h). One swap a frame waits, or each
// frame would wait for several: the room's window's while it is shown, so that its picture
// never tears, else the main window's.
#include <chrono>
#include <optional>

namespace pralune::platform {

// The window whose swap waits, of the main window and the first secondary window shown.
template <class Window>
Window synced_window(Window main, std::optional<Window> shown_secondary) {
    return shown_secondary ? *shown_secondary : main;
}

// The refresh period of a display of `hz`; 60 Hz where the display does not say (0 or less).
std::chrono::steady_clock::duration refresh_period(int hz);

}  // namespace pralune::platform
