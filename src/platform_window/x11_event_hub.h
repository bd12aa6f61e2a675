#pragma once
// The one owner of SDL's event filter on X11: it hears the monitors changing (RandR), a window
// manager starting or ending, what a window manager does to the windows watched, and the
// keyboard leaving the main window, and lets just these through as system events so the loop
// wakes for them; every other system event is dropped there. SDL 2.26 reports only outputs
// plugged in or out, and nothing of a window manager's state. On other video drivers nothing
// is heard.
#include <SDL.h>

#include <map>
#include <optional>

#include "platform_window/x11_state.h"

namespace pralune::platform {

// One at a time, on the thread that pumps the events; gone before SDL quits.
class X11EventHub {
public:
    explicit X11EventHub(SDL_Window* any_window);
    ~X11EventHub();
    X11EventHub(const X11EventHub&) = delete;
    X11EventHub& operator=(const X11EventHub&) = delete;

    // The hub is on an X11 connection.
    bool on_x11() const { return x11_.has_value(); }
    // The program's X11 state, for the rooms that speak X; null on other video drivers.
    const X11State* x11() const { return x11_ ? &*x11_ : nullptr; }

    // Whether the monitors changed since the last call.
    bool take_monitor_change();
    // Whether a window manager started or ended since the last call.
    bool take_window_manager_change();

    // From now on until forgotten; a new window counts as changed. Called once a window SDL
    // made is set up.
    void watch(XWindowId window);
    void forget(XWindowId window);
    // Whether the window's place or window-manager state changed since the last call for it.
    bool take_change(XWindowId window);

    // The window whose keyboard is watched (the main one). SDL reports a lost focus only
    // 200 ms late, and only on a later pump: the X events are heard here instead.
    void watch_keyboard(XWindowId window);
    // Whether the keyboard may have moved since the last call: the watched window lost it, or
    // a window manager named another active window.
    bool take_keyboard_change();

private:
    static int filter(void* self, SDL_Event* event);
    void select_root_events();

    std::optional<X11State> x11_;  // on X11
    XWindowId keyboard_window_ = 0;  // 0: none watched
    bool keyboard_changed_ = false;
    bool monitors_changed_ = false;
    bool window_manager_changed_ = false;
    std::map<XWindowId, bool> changed_;
};

}  // namespace pralune::platform
