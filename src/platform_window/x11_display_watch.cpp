/*
 * Turns RandR notifications into one flag by sitting in SDL's event filter. The constructor saves
 * the filter and system-event state it finds before installing its own, and the destructor puts
 * both back. The filter sets the flag, and take_change reads and clears it, so several
 * notifications between two calls count as one change.
 */
#include "platform_window/x11_display_watch.h"

#include <X11/extensions/Xrandr.h>

#include <utility>

#include "platform_window/x11_handle.h"

namespace pralune::platform {

DisplayChangeWatch::DisplayChangeWatch(SDL_Window* any_window) {
    SDL_GetEventFilter(&previous_, &previous_data_);
    system_events_were_on_ = SDL_EventState(SDL_SYSWMEVENT, SDL_QUERY) == SDL_ENABLE;
    const auto x = x11_handle(any_window);
    int error_base = 0;
    if (!x || !XRRQueryExtension(x->display, &event_base_, &error_base)) {
        // With -1 nothing was installed: the destructor leaves SDL's filter alone and take_change
        // stays false.
        event_base_ = -1;
        return;
    }
    // The mask replaces the one SDL chose on the same connection: SDL's output changes stay in it.
    XRRSelectInput(x->display, DefaultRootWindow(x->display),
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    XFlush(x->display);
    SDL_SetEventFilter(&DisplayChangeWatch::filter, this);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

DisplayChangeWatch::~DisplayChangeWatch() {
    if (event_base_ < 0) return;
    SDL_SetEventFilter(previous_, previous_data_);
    if (!system_events_were_on_) SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
}

bool DisplayChangeWatch::take_change() { return std::exchange(changed_, false); }

int DisplayChangeWatch::filter(void* self, SDL_Event* event) {
    auto& watch = *static_cast<DisplayChangeWatch*>(self);
    if (event->type == SDL_SYSWMEVENT && event->syswm.msg && event->syswm.msg->subsystem == SDL_SYSWM_X11) {
        const int type = event->syswm.msg->msg.x11.event.type;
        // RandR's events are numbered from a base the server assigns: with base 89,
        // RRScreenChangeNotify (0) arrives as 89 and RRNotify (1), which carries both CRTC and
        // output changes, as 90.
        if (type == watch.event_base_ + RRScreenChangeNotify || type == watch.event_base_ + RRNotify) {
            watch.changed_ = true;
            return 1;
        }
    }
    if (watch.previous_) return watch.previous_(watch.previous_data_, event);
    // System events were turned on here for these alone.
    return event->type == SDL_SYSWMEVENT && !watch.system_events_were_on_ ? 0 : 1;
}

}  // namespace pralune::platform
