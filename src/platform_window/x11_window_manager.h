#pragma once
// What a window manager does to a window that must stay where and how it was put (X11).
// On other video drivers nothing is reported and nothing is asked.
#include <SDL.h>

#include <map>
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

// Asks the window manager to hold the window full screen. SDL counts a window that the
// window manager took out of full screen as full screen still, and would not ask.
void ask_fullscreen(SDL_Window* window);

// Notes the watched windows whose place or window-manager state changed, from SDL's event
// filter. SDL makes no event of its own for a change of that state, nor for a move that
// lands where SDL asked, so the filter lets these through as system events: the loop wakes
// for a frame. Every other system event is dropped there.
// One at a time; events are pumped on the thread that owns it.
class WindowManagerWatch {
public:
    explicit WindowManagerWatch(SDL_Window* any_window);
    ~WindowManagerWatch();
    WindowManagerWatch(const WindowManagerWatch&) = delete;
    WindowManagerWatch& operator=(const WindowManagerWatch&) = delete;

    // From now on until forgotten; a new window counts as changed.
    void watch(SDL_Window* window);
    void forget(SDL_Window* window);
    // Whether the window changed since the last call for it.
    bool take_change(SDL_Window* window);

private:
    static int filter(void* self, SDL_Event* event);

    unsigned long state_atom_ = 0;
    std::map<unsigned long, bool> changed_;  // by X window id
};

}  // namespace pralune::platform
