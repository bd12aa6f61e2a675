#include "platform_window/x11_window_manager.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <vector>

#include "platform_window/x11_errors.h"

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

bool window_manager_running(const X11State& x) {
    const auto named_by = [&](Window holder) {
        Window named = 0;
        with_property(x.display, holder, x.atoms.wm_check, XA_WINDOW,
                      [&](const unsigned long* items, unsigned long count) { if (count > 0) named = items[0]; });
        return named;
    };
    // The check window is the manager's: a manager that ended leaves the root's property
    // naming a window that is gone (its read fails), or one that is not its own.
    XErrorTrap trap(x.display);
    const Window named = named_by(x.root);
    const bool confirmed = named != 0 && named_by(named) == named;
    return trap.result() && confirmed;
}

std::optional<WindowPlacement> window_placement(const X11State& x, XWindowId window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(x.display, window, &attributes)) return std::nullopt;
    WindowPlacement at;
    at.viewable = attributes.map_state == IsViewable;
    at.width = attributes.width;
    at.height = attributes.height;
    Window child = 0;
    XTranslateCoordinates(x.display, window, attributes.root, 0, 0, &at.left, &at.top, &child);
    with_property(x.display, window, x.atoms.wm_state, XA_ATOM, [&](const unsigned long* items, unsigned long count) {
        for (unsigned long i = 0; i < count; ++i) at.fullscreen = at.fullscreen || items[i] == x.atoms.wm_state_fullscreen;
    });
    return at;
}

void ask_fullscreen(const X11State& x, XWindowId window, bool fullscreen) {
    const Atom state = x.atoms.wm_state;
    const Atom full = x.atoms.wm_state_fullscreen;
    XWindowAttributes attributes{};
    const bool mapped = XGetWindowAttributes(x.display, window, &attributes) && attributes.map_state != IsUnmapped;
    if (!mapped) {
        // Before the map the client owns the property; the other states it holds stay.
        std::vector<unsigned long> items;
        with_property(x.display, window, state, XA_ATOM, [&](const unsigned long* held, unsigned long count) {
            for (unsigned long i = 0; i < count; ++i) {
                if (held[i] != full) items.push_back(held[i]);
            }
        });
        if (fullscreen) items.push_back(full);
        XChangeProperty(x.display, window, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
        XFlush(x.display);
        return;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = fullscreen ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
    event.xclient.data.l[1] = static_cast<long>(full);
    event.xclient.data.l[3] = 1;  // asked by an application
    XSendEvent(x.display, x.root, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
    XFlush(x.display);
}

void move_resize(const X11State& x, XWindowId window, int left, int top, int width, int height) {
    // Where the program put it, so that a window manager keeps the place when it maps it. SDL
    // pins a window that is not resizable to its size through the least and largest sizes: a
    // window manager would not resize it past them.
    XSizeHints* hints = XAllocSizeHints();
    if (hints) {
        long supplied = 0;
        XGetWMNormalHints(x.display, window, hints, &supplied);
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
        XSetWMNormalHints(x.display, window, hints);
        XFree(hints);
    }
    XMoveResizeWindow(x.display, window, left, top, static_cast<unsigned>(std::max(1, width)),
                      static_cast<unsigned>(std::max(1, height)));
    XFlush(x.display);
}

void withdraw(const X11State& x, XWindowId window) {
    XWithdrawWindow(x.display, window, x.screen);
    XFlush(x.display);
}

}  // namespace pralune::platform
