/*
 * Controls and reads which window has the X keyboard focus. The functions keep no state and work
 * on the connection in the X11State they are given. The two that prepare a window only send
 * requests and flush, so they report no failure; the two that look up or move the focus open an
 * XErrorTrap and return its first error as text.
 */
#include "platform_window/x11_focus.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "platform_window/x11_errors.h"
#include "platform_window/x11_window_manager.h"

namespace pralune::platform {

void show_without_focus(const X11State& x, XWindowId window) {
    // Xlib takes format 32 data as longs, even where a long has 64 bits. The property must be
    // there before the map, when a window manager reads it; a user time of 0 asks it not to focus
    // the window.
    const long zero = 0;
    XChangeProperty(x.display, window, x.atoms.user_time, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&zero), 1);
    // SDL hears the map as an event and counts the window as shown from then on.
    XMapRaised(x.display, window);
    XFlush(x.display);
}

void set_focus_hint(const X11State& x, XWindowId window, bool accepts_focus) {
    // SDL's own hints (initial state) stay as they are; only the input field changes.
    XWMHints* hints = XGetWMHints(x.display, window);
    XWMHints fresh{};
    XWMHints* edited = hints ? hints : &fresh;
    edited->flags |= InputHint;
    edited->input = accepts_focus ? True : False;
    XSetWMHints(x.display, window, edited);
    if (hints) XFree(hints);
    XFlush(x.display);
}

std::expected<std::optional<int>, std::string> keyboard_owner_pid(const X11State& x) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x.display, &focus, &revert);
    // Neither value is a real window, so there is nothing to climb from; this counts as no owner,
    // not as an error.
    if (focus == None || focus == PointerRoot) return std::nullopt;
    // The window may be another client's child window, and any of them may go meanwhile.
    XErrorTrap trap(x.display);
    std::optional<int> pid;
    // Climbs from the focused window towards the root, as the process id is often set only on a
    // top-level window above it. A child without one leads to its parent; a window directly under
    // the root ends the climb with no id.
    for (Window at = focus; at != 0 && !pid;) {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(x.display, at, x.atoms.wm_pid, 0, 1, False, XA_CARDINAL, &actual, &format, &count, &after,
                               &data) == Success &&
            data && actual == XA_CARDINAL && format == 32 && count == 1) {
            pid = static_cast<int>(*reinterpret_cast<const unsigned long*>(data));
        }
        if (data) XFree(data);
        if (pid) break;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int child_count = 0;
        // If the window went meanwhile, the trap's result below turns this into an error instead
        // of "no owner".
        if (!XQueryTree(x.display, at, &root, &parent, &children, &child_count)) break;
        if (children) XFree(children);
        at = parent == root ? 0 : parent;
    }
    if (auto looked = trap.result(); !looked) return std::unexpected("who has the keyboard: " + looked.error());
    return pid;
}

std::expected<void, std::string> take_keyboard(const X11State& x, XWindowId window) {
    // Asked before the trap opens, so errors of this look-up are not taken for a failure to move
    // the keyboard.
    const bool managed = window_manager_running(x);
    XErrorTrap trap(x.display);
    if (managed) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = x.atoms.active_window;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;  // asked by a pager: the user's own choice, never refused as stealing
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(x.display, x.root, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
    } else {
        XSetInputFocus(x.display, window, RevertToParent, CurrentTime);
    }
    XFlush(x.display);
    // With a window manager, success means only that the message was sent; the focus may move
    // later or not at all.
    if (auto taken = trap.result(); !taken) return std::unexpected("taking the keyboard back: " + taken.error());
    return {};
}

}  // namespace pralune::platform
