#include "platform_window/x11_focus.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "platform_window/x11_handle.h"

namespace pralune::platform {

void show_without_focus(SDL_Window* window) {
    const auto x = x11_handle(window);
    if (!x) {
        if (window) SDL_ShowWindow(window);
        return;
    }
    const Atom user_time = XInternAtom(x->display, "_NET_WM_USER_TIME", False);
    const long zero = 0;
    XChangeProperty(x->display, x->window, user_time, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&zero), 1);
    // SDL hears the map as an event and counts the window as shown from then on.
    XMapRaised(x->display, x->window);
    XFlush(x->display);
}

void set_focus_hint(SDL_Window* window, bool accepts_focus) {
    const auto x = x11_handle(window);
    if (!x) return;
    // SDL's own hints (initial state) stay as they are; only the input field changes.
    XWMHints* hints = XGetWMHints(x->display, x->window);
    XWMHints fresh{};
    XWMHints* edited = hints ? hints : &fresh;
    edited->flags |= InputHint;
    edited->input = accepts_focus ? True : False;
    XSetWMHints(x->display, x->window, edited);
    if (hints) XFree(hints);
    XFlush(x->display);
}

}  // namespace pralune::platform
