#include "platform_window/x11_focus.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace pralune::platform {

void show_without_focus(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        if (window) SDL_ShowWindow(window);
        return;
    }
    Display* display = info.info.x11.display;
    const Window x_window = info.info.x11.window;
    const Atom user_time = XInternAtom(display, "_NET_WM_USER_TIME", False);
    const long zero = 0;
    XChangeProperty(display, x_window, user_time, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&zero), 1);
    // SDL hears the map as an event and counts the window as shown from then on.
    XMapRaised(display, x_window);
    XFlush(display);
}

}  // namespace pralune::platform
