#pragma once
// Between frames, what the desktop did since the last pass, as the event hub heard it
// (x11_event_hub.h): the monitors read again and the main window kept on the operator's
// monitor (monitor_model.h), the secondary windows tended as the window manager acts on them,
// and the keyboard taken back from a player's window (keyboard_keeper.h). It owns the hub and
// with it the program's X11 state.
#include <SDL.h>

#include <chrono>
#include <optional>

#include "platform_window/keyboard_keeper.h"
#include "platform_window/monitor_model.h"
#include "platform_window/native_window.h"
#include "platform_window/x11_event_hub.h"

namespace pralune::platform {

class SecondaryWindows;

class DesktopWatch {
public:
    using Clock = std::chrono::steady_clock;

    // Once the main window is made; the monitors are read here. Gone before the main window
    // and before SDL quits.
    explicit DesktopWatch(NativeWindow& main);
    DesktopWatch(const DesktopWatch&) = delete;
    DesktopWatch& operator=(const DesktopWatch&) = delete;

    X11EventHub& hub() { return hub_; }
    // The program's X11 state; null on other video drivers.
    const X11State* x11() const { return hub_.x11(); }
    const MonitorModel& monitors() const { return monitors_; }
    // The monitor that holds the main window, for the placement rule.
    std::optional<std::size_t> main_monitor() const;

    // SDL said the main window moved or changed size.
    void main_moved() { main_moved_ = true; }
    // SDL said its displays changed: read again on other video drivers, where nothing else
    // tells. True when the list changed.
    bool sdl_displays_changed(const SecondaryWindows& secondaries);
    // The application asks on each frame (FramePort::keep_keyboard_from).
    void keep_keyboard_from(std::optional<int> process_id) { keyboard_keeper_.guard(process_id); }

    // Between frames: what the hub heard goes to the monitor list, the main window's place,
    // the secondary windows and the keyboard. True when the monitor list changed.
    bool follow(SecondaryWindows& secondaries, Clock::time_point now);

private:
    bool refresh_monitors(const SecondaryWindows* secondaries);
    ScreenArea main_area() const;

    NativeWindow* main_;
    X11EventHub hub_;
    MonitorModel monitors_;
    KeyboardKeeper keyboard_keeper_;
    bool main_moved_ = true;  // since the last pass; true: not known yet
};

}  // namespace pralune::platform
