#pragma once
// The one owner of SDL's event filter on X11: it hears the monitors changing (RandR), a window
// manager starting or ending, what a window manager does to the windows watched, and the
// keyboard leaving the main window, and lets just these through as system events so the loop
// wakes for them; every other system event is dropped there. SDL 2.26 reports only outputs
// plugged in or out, and nothing of a window manager's state. On other video drivers nothing
// is heard.
#include <SDL.h>

#include <map>

namespace pralune::platform {

// One at a time, on the thread that pumps the events; gone before SDL quits.
class X11EventHub {
public:
    explicit X11EventHub(SDL_Window* any_window);
    ~X11EventHub();
    X11EventHub(const X11EventHub&) = delete;
    X11EventHub& operator=(const X11EventHub&) = delete;

    // The hub is on an X11 connection.
    bool on_x11() const { return on_x11_; }

    // Whether the monitors changed since the last call.
    bool take_monitor_change();
    // Whether a window manager started or ended since the last call.
    bool take_window_manager_change();

    // From now on until forgotten; a new window counts as changed. Called once a window SDL
    // made is set up.
    void watch(SDL_Window* window);
    void forget(SDL_Window* window);
    // Whether the window's place or window-manager state changed since the last call for it.
    bool take_change(SDL_Window* window);

    // The window whose keyboard is watched (the main one). SDL reports a lost focus only
    // 200 ms late, and only on a later pump: the X events are heard here instead.
    void watch_keyboard(SDL_Window* window);
    // Whether the keyboard may have moved since the last call: the watched window lost it, or
    // a window manager named another active window.
    bool take_keyboard_change();

private:
    static int filter(void* self, SDL_Event* event);
    void select_root_events();

    bool on_x11_ = false;
    void* display_ = nullptr;  // SDL's Display
    int randr_base_ = -1;  // RandR's first event number; -1 without RandR
    unsigned long root_ = 0;
    unsigned long state_atom_ = 0;
    unsigned long wm_check_atom_ = 0;
    unsigned long active_atom_ = 0;      // _NET_ACTIVE_WINDOW
    unsigned long keyboard_window_ = 0;  // 0: none watched
    bool keyboard_changed_ = false;
    bool monitors_changed_ = false;
    bool window_manager_changed_ = false;
    std::map<unsigned long, bool> changed_;  // by X window id
};

}  // namespace pralune::platform
