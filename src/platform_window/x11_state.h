#pragma once
// The program's one X11 state: SDL's connection to the X server, the screen's root window, the
// atoms the program speaks and RandR's first event number, found once from a window SDL made.
// The event hub owns it (x11_event_hub.h); every room that speaks X takes it and an X window
// id, on the UI thread. This header stays free of Xlib's macros.
#include <SDL.h>

#include <optional>

struct _XDisplay;  // Xlib's Display

namespace pralune::platform {

// An X window (Xlib's Window).
using XWindowId = unsigned long;

struct X11Atoms {
    unsigned long wm_state = 0;             // _NET_WM_STATE
    unsigned long wm_state_fullscreen = 0;  // _NET_WM_STATE_FULLSCREEN
    unsigned long wm_check = 0;             // _NET_SUPPORTING_WM_CHECK
    unsigned long active_window = 0;        // _NET_ACTIVE_WINDOW
    unsigned long wm_pid = 0;               // _NET_WM_PID
    unsigned long user_time = 0;            // _NET_WM_USER_TIME
};

struct X11State {
    _XDisplay* display = nullptr;
    XWindowId root = 0;
    int screen = 0;
    int randr_base = -1;  // -1: the server has no RandR
    X11Atoms atoms;

    // Of the connection SDL made `window` on; nothing for a null window or one of another
    // video driver.
    static std::optional<X11State> of(SDL_Window* window);
};

// The X window behind an SDL window; 0 for a null window or one of another video driver.
XWindowId x11_window_of(SDL_Window* window);

}  // namespace pralune::platform
