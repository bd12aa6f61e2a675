#include "platform_window/x11_window_manager.h"

#include <X11/Xatom.h>

#include <utility>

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

void ask_fullscreen(SDL_Window* window) {
    const auto x = x11_handle(window);
    if (!x) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = x->window;
    event.xclient.message_type = XInternAtom(x->display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // _NET_WM_STATE_ADD
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(x->display, "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[3] = 1;  // asked by an application
    XSendEvent(x->display, DefaultRootWindow(x->display), False, SubstructureNotifyMask | SubstructureRedirectMask,
               &event);
    XFlush(x->display);
}

WindowManagerWatch::WindowManagerWatch(SDL_Window* any_window) {
    if (const auto x = x11_handle(any_window)) state_atom_ = XInternAtom(x->display, "_NET_WM_STATE", False);
    SDL_SetEventFilter(&WindowManagerWatch::filter, this);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

WindowManagerWatch::~WindowManagerWatch() {
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    SDL_SetEventFilter(nullptr, nullptr);
}

void WindowManagerWatch::watch(SDL_Window* window) {
    if (const auto x = x11_handle(window)) changed_[x->window] = true;
}

void WindowManagerWatch::forget(SDL_Window* window) {
    if (const auto x = x11_handle(window)) changed_.erase(x->window);
}

bool WindowManagerWatch::take_change(SDL_Window* window) {
    const auto x = x11_handle(window);
    if (!x) return false;
    const auto found = changed_.find(x->window);
    return found != changed_.end() && std::exchange(found->second, false);
}

int WindowManagerWatch::filter(void* self, SDL_Event* event) {
    if (event->type != SDL_SYSWMEVENT) return 1;
    auto& watch = *static_cast<WindowManagerWatch*>(self);
    const SDL_SysWMmsg* msg = event->syswm.msg;
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return 0;
    const XEvent& x = msg->msg.x11.event;
    const auto note = [&](Window window) {
        const auto found = watch.changed_.find(window);
        if (found == watch.changed_.end()) return false;
        found->second = true;
        return true;
    };
    // Each is let through, for a frame that looks at the window after it: SDL reports a move
    // or resize only when it differs from what SDL was asked for last.
    switch (x.type) {
        case PropertyNotify: return x.xproperty.atom == watch.state_atom_ && note(x.xproperty.window) ? 1 : 0;
        case ConfigureNotify: return note(x.xconfigure.window) ? 1 : 0;
        case MapNotify: return note(x.xmap.window) ? 1 : 0;
        default: return 0;
    }
}

}  // namespace pralune::platform
