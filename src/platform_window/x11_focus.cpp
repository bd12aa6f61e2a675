#include "platform_window/x11_focus.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace pralune::platform {

namespace {

struct X11Window {
    Display* display = nullptr;
    Window window = 0;
};

X11Window x11_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    return X11Window{info.info.x11.display, info.info.x11.window};
}

// A running EWMH window manager names its check window on the root window.
bool window_manager_running(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    const int got = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                       &format, &count, &left, &data);
    const bool running = got == Success && type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return running;
}

}  // namespace

void ask_not_to_focus_on_map(SDL_Window* window) {
    const X11Window x = x11_of(window);
    if (!x.display) return;
    const Atom user_time = XInternAtom(x.display, "_NET_WM_USER_TIME", False);
    const long zero = 0;
    XChangeProperty(x.display, x.window, user_time, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&zero), 1);
    XFlush(x.display);
}

unsigned long focused_x11_window(SDL_Window* any_window) {
    const X11Window x = x11_of(any_window);
    if (!x.display) return 0;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x.display, &focus, &revert);
    return focus == PointerRoot ? 0 : focus;
}

void give_focus_back(SDL_Window* shown, unsigned long previous) {
    const X11Window x = x11_of(shown);
    if (!x.display || previous == 0 || window_manager_running(x.display)) return;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x.display, &focus, &revert);
    if (focus != x.window) return;
    XSetInputFocus(x.display, static_cast<Window>(previous), RevertToParent, CurrentTime);
    XFlush(x.display);
}

}  // namespace pralune::platform
