#include "platform_window/x11_window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <vector>

#include "platform_window/x11_errors.h"
#include "platform_window/x11_handle.h"

namespace pralune::platform {

namespace {

// The 32-bit items of a window property (unsigned long each in Xlib), or nothing.
template <class Use>
void with_property(Display* display, Window window, Atom property, Atom type, Use use) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actual, &format, &count, &after, &data) !=
        Success) {
        return;
    }
    if (data && actual == type && format == 32) use(reinterpret_cast<const unsigned long*>(data), count);
    if (data) XFree(data);
}

}  // namespace

bool window_manager_running(SDL_Window* window) {
    const auto x = x11_handle(window);
    if (!x) return false;
    const Atom check = XInternAtom(x->display, "_NET_SUPPORTING_WM_CHECK", False);
    const auto named_by = [&](Window holder) {
        Window named = 0;
        with_property(x->display, holder, check, XA_WINDOW,
                      [&](const unsigned long* items, unsigned long count) { if (count > 0) named = items[0]; });
        return named;
    };
    // The check window is the manager's: a manager that ended leaves the root's property
    // naming a window that is gone (its read fails), or one that is not its own.
    XErrorTrap trap(x->display);
    const Window named = named_by(DefaultRootWindow(x->display));
    const bool confirmed = named != 0 && named_by(named) == named;
    return trap.result() && confirmed;
}

std::optional<WindowPlacement> window_placement(SDL_Window* window) {
    const auto x = x11_handle(window);
    if (!x) return std::nullopt;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(x->display, x->window, &attributes)) return std::nullopt;
    WindowPlacement at;
    at.viewable = attributes.map_state == IsViewable;
    at.width = attributes.width;
    at.height = attributes.height;
    Window child = 0;
    XTranslateCoordinates(x->display, x->window, attributes.root, 0, 0, &at.left, &at.top, &child);
    const Atom state = XInternAtom(x->display, "_NET_WM_STATE", False);
    const Atom fullscreen = XInternAtom(x->display, "_NET_WM_STATE_FULLSCREEN", False);
    with_property(x->display, x->window, state, XA_ATOM, [&](const unsigned long* items, unsigned long count) {
        for (unsigned long i = 0; i < count; ++i) at.fullscreen = at.fullscreen || items[i] == fullscreen;
    });
    return at;
}

void ask_fullscreen(SDL_Window* window, bool fullscreen) {
    const auto x = x11_handle(window);
    if (!x) return;
    const Atom state = XInternAtom(x->display, "_NET_WM_STATE", False);
    const Atom full = XInternAtom(x->display, "_NET_WM_STATE_FULLSCREEN", False);
    XWindowAttributes attributes{};
    const bool mapped = XGetWindowAttributes(x->display, x->window, &attributes) && attributes.map_state != IsUnmapped;
    if (!mapped) {
        // Before the map the client owns the property; the other states it holds stay.
        std::vector<unsigned long> items;
        with_property(x->display, x->window, state, XA_ATOM, [&](const unsigned long* held, unsigned long count) {
            for (unsigned long i = 0; i < count; ++i) {
                if (held[i] != full) items.push_back(held[i]);
            }
        });
        if (fullscreen) items.push_back(full);
        XChangeProperty(x->display, x->window, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
        XFlush(x->display);
        return;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = x->window;
    event.xclient.message_type = state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = fullscreen ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
    event.xclient.data.l[1] = static_cast<long>(full);
    event.xclient.data.l[3] = 1;  // asked by an application
    XSendEvent(x->display, DefaultRootWindow(x->display), False, SubstructureNotifyMask | SubstructureRedirectMask,
               &event);
    XFlush(x->display);
}

void move_resize(SDL_Window* window, int left, int top, int width, int height) {
    const auto x = x11_handle(window);
    if (!x) {
        SDL_SetWindowPosition(window, left, top);
        SDL_SetWindowSize(window, width, height);
        return;
    }
    // Where the program put it, so that a window manager keeps the place when it maps it. SDL
    // pins a window that is not resizable to its size through the least and largest sizes: a
    // window manager would not resize it past them.
    XSizeHints* hints = XAllocSizeHints();
    if (hints) {
        long supplied = 0;
        XGetWMNormalHints(x->display, x->window, hints, &supplied);
        hints->flags |= USPosition | USSize;
        hints->x = left;
        hints->y = top;
        hints->width = width;
        hints->height = height;
        if (hints->flags & PMinSize) {
            hints->min_width = width;
            hints->min_height = height;
        }
        if (hints->flags & PMaxSize) {
            hints->max_width = width;
            hints->max_height = height;
        }
        XSetWMNormalHints(x->display, x->window, hints);
        XFree(hints);
    }
    XMoveResizeWindow(x->display, x->window, left, top, static_cast<unsigned>(std::max(1, width)),
                      static_cast<unsigned>(std::max(1, height)));
    XFlush(x->display);
}

void withdraw(SDL_Window* window) {
    const auto x = x11_handle(window);
    if (!x) {
        SDL_HideWindow(window);
        return;
    }
    XWithdrawWindow(x->display, x->window, DefaultScreen(x->display));
    XFlush(x->display);
}

}  // namespace pralune::platform
