#include "platform_window/x11_event_hub.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <utility>


namespace pralune::platform {

X11EventHub::X11EventHub(SDL_Window* any_window) : x11_(X11State::of(any_window)) {
    if (!x11_) return;
    Display* display = x11_->display;
    const Window root = x11_->root;
    // The X server keeps the first RandR mask a connection selects on a window and ignores any
    // other until it is cleared. SDL selected output changes alone on this connection, and a
    // mode change that leaves the output on its CRTC sends none; cleared first, the mask is
    // ours, and SDL's output changes stay in it. Once: a later select of SDL's is ignored.
    if (x11_->randr_base >= 0) {
        XRRSelectInput(display, root, 0);
        XRRSelectInput(display, root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    }
    select_root_events();
    SDL_SetEventFilter(&X11EventHub::filter, this);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

X11EventHub::~X11EventHub() {
    if (!x11_) return;
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    SDL_SetEventFilter(nullptr, nullptr);
}

void X11EventHub::select_root_events() {
    Display* display = x11_->display;
    const Window root = x11_->root;
    // A window manager names its check window on the root when it starts; added to what SDL
    // selected there.
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, root, &attributes)) {
        XSelectInput(display, root, attributes.your_event_mask | PropertyChangeMask);
    }
    XFlush(display);
}

bool X11EventHub::take_monitor_change() { return std::exchange(monitors_changed_, false); }
bool X11EventHub::take_window_manager_change() { return std::exchange(window_manager_changed_, false); }

void X11EventHub::watch(XWindowId window) {
    if (!x11_ || window == 0) return;
    changed_[window] = true;
    // SDL may select its own events on the root again when it makes a window.
    select_root_events();
}

void X11EventHub::forget(XWindowId window) { changed_.erase(window); }

void X11EventHub::watch_keyboard(XWindowId window) {
    // SDL selects focus changes on every window it makes.
    keyboard_window_ = window;
}

bool X11EventHub::take_keyboard_change() { return std::exchange(keyboard_changed_, false); }

bool X11EventHub::take_change(XWindowId window) {
    const auto found = changed_.find(window);
    return found != changed_.end() && std::exchange(found->second, false);
}

int X11EventHub::filter(void* self, SDL_Event* event) {
    if (event->type != SDL_SYSWMEVENT) return 1;
    auto& hub = *static_cast<X11EventHub*>(self);
    const SDL_SysWMmsg* msg = event->syswm.msg;
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return 0;
    const XEvent& x = msg->msg.x11.event;
    const X11State& state = *hub.x11_;
    if (state.randr_base >= 0 &&
        (x.type == state.randr_base + RRScreenChangeNotify || x.type == state.randr_base + RRNotify)) {
        hub.monitors_changed_ = true;
        return 1;
    }
    const auto note = [&](Window window) {
        const auto found = hub.changed_.find(window);
        if (found == hub.changed_.end()) return false;
        found->second = true;
        return true;
    };
    // Each is let through, for a look at the window after it: SDL reports a move or resize
    // only when it differs from what SDL was asked for last.
    switch (x.type) {
        case PropertyNotify:
            if (x.xproperty.window == state.root) {
                if (x.xproperty.atom == state.atoms.active_window) {
                    hub.keyboard_changed_ = true;
                    return 1;
                }
                if (x.xproperty.atom != state.atoms.wm_check) return 0;
                hub.window_manager_changed_ = true;
                return 1;
            }
            return x.xproperty.atom == state.atoms.wm_state && note(x.xproperty.window) ? 1 : 0;
        case ConfigureNotify: return note(x.xconfigure.window) ? 1 : 0;
        case MapNotify: return note(x.xmap.window) ? 1 : 0;
        case UnmapNotify: return note(x.xunmap.window) ? 1 : 0;
        case ReparentNotify: return note(x.xreparent.window) ? 1 : 0;
        case FocusOut:
            if (hub.keyboard_window_ == 0 || x.xfocus.window != hub.keyboard_window_) return 0;
            hub.keyboard_changed_ = true;
            return 1;
        default: return 0;
    }
}

}  // namespace pralune::platform
