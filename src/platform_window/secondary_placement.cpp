#include "platform_window/secondary_placement.h"

#include "platform_window/x11_focus.h"
#include "platform_window/x11_window_manager.h"

namespace pralune::platform {

SecondaryPlacement::SecondaryPlacement(SDL_Window* window, XWindowId x11, X11EventHub& hub)
    : window_(window),
      x11_window_(x11),
      hub_(&hub),
      x11_(x11 ? hub.x11() : nullptr),
      title_(SDL_GetWindowTitle(window)) {
    decorated_ = (SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS) == 0;
    managed_ = x11_ && window_manager_running(*x11_);
    hub_->watch(x11_window_);
}

void SecondaryPlacement::move_to(const ScreenArea& a) {
    if (x11_) {
        move_resize(*x11_, x11_window_, a.left, a.top, a.width, a.height);
        return;
    }
    SDL_SetWindowPosition(window_, a.left, a.top);
    SDL_SetWindowSize(window_, a.width, a.height);
}

void SecondaryPlacement::ask_fullscreen_state(bool fullscreen) {
    if (x11_) ask_fullscreen(*x11_, x11_window_, fullscreen);
}

std::optional<WindowPlacement> SecondaryPlacement::seen() const {
    return x11_ ? window_placement(*x11_, x11_window_) : std::nullopt;
}

void SecondaryPlacement::apply(const SecondaryPlace& place, const std::string& title, bool decorated, bool renewed) {
    if (title != title_) SDL_SetWindowTitle(window_, title.c_str());
    title_ = title;
    if (decorated != decorated_) SDL_SetWindowBordered(window_, decorated ? SDL_TRUE : SDL_FALSE);
    decorated_ = decorated;
    const bool first = !std::exchange(applied_once_, true);
    if (!first && place == place_) {
        if (renewed) keeper_.renewed();
        return;
    }
    const SecondaryPlace last = place_;
    place_ = place;
    if (place.kind == SecondaryPlace::Kind::Hidden) {
        // Out of sight while its monitor is gone: a window manager would put it full screen
        // over the monitor that is left, the operator's.
        if (shown_ && x11_) {
            withdraw(*x11_, x11_window_);
        } else if (shown_) {
            SDL_HideWindow(window_);
        }
        shown_ = false;
        keeper_ = FullscreenKeeper{};
        sync_focus();
        return;
    }
    show_at(place, shown_ && last.kind == SecondaryPlace::Kind::Fullscreen);
}

// Laid over its place first: without a window manager the full-screen request alone changes
// nothing, with one the window fills the monitor it is on. A hidden window is laid out before
// it is mapped, so that a window manager maps it there, full screen, without the keyboard.
void SecondaryPlacement::show_at(const SecondaryPlace& place, bool was_fullscreen) {
    const bool fullscreen = place.kind == SecondaryPlace::Kind::Fullscreen;
    const ScreenArea& a = place.area;
    if (!shown_) {
        keeper_ = FullscreenKeeper{};
        if (fullscreen && managed_) keeper_.entered(FullscreenKeeper::Clock::now());
        sync_focus();
        move_to(a);
        ask_fullscreen_state(fullscreen);
        if (x11_) {
            show_without_focus(*x11_, x11_window_);
        } else {
            SDL_ShowWindow(window_);
        }
        hub_->watch(x11_window_);
        shown_ = true;
        shown_again_ = true;
        return;
    }
    if (!managed_) {
        move_to(a);
        ask_fullscreen_state(fullscreen);
        return;
    }
    // Already full screen there (a window manager refits full-screen windows when a monitor
    // changes mode): nothing to ask.
    if (const auto at = seen();
        fullscreen && at && at->fullscreen && at->left == a.left && at->top == a.top && at->width == a.width &&
        at->height == a.height) {
        const auto now = FullscreenKeeper::Clock::now();
        keeper_.entered(now);
        keeper_.look({at->viewable, true, true}, now);
        sync_focus();
        return;
    }
    // A full-screen window is moved by no manager: it is let go first, moved, and asked for
    // full screen once it is seen in its new place, never on the monitor it passes.
    if (was_fullscreen) ask_fullscreen_state(false);
    keeper_ = FullscreenKeeper{};
    if (fullscreen) keeper_.entered(FullscreenKeeper::Clock::now(), true);
    sync_focus();
    move_to(a);
}

void SecondaryPlacement::tend(bool window_manager, Clock::time_point now) {
    const bool changed = hub_->take_change(x11_window_);
    if (window_manager) {
        const bool running = x11_ && window_manager_running(*x11_);
        if (running != managed_) {
            managed_ = running;
            keeper_ = FullscreenKeeper{};
            // A manager that starts reads the state the window holds; it is asked as well, in
            // case it took the window before the request came.
            if (managed_ && shown_ && place_.kind == SecondaryPlace::Kind::Fullscreen) {
                keeper_.entered(now);
                ask_fullscreen_state(true);
            }
            sync_focus();
        }
    }
    if (changed || window_manager) {
        look(now, false);
    } else if (const auto due = answer_due(); due && now >= *due) {
        look(now, true);
    }
}

std::optional<SecondaryPlacement::Clock::time_point> SecondaryPlacement::answer_due() const {
    if (!managed_ || !shown_ || place_.kind != SecondaryPlace::Kind::Fullscreen) return std::nullopt;
    return keeper_.answer_due();
}

// A full-screen window in its place is left alone.
void SecondaryPlacement::look(Clock::time_point now, bool quiet) {
    if (!managed_ || !shown_ || place_.kind != SecondaryPlace::Kind::Fullscreen) return;
    const auto at = seen();
    FullscreenSeen looked;
    if (at) {
        const ScreenArea& a = place_.area;
        looked = {at->viewable, at->fullscreen,
                at->left == a.left && at->top == a.top && at->width == a.width && at->height == a.height};
    }
    const FullscreenAsk ask = quiet ? keeper_.look_quiet(looked, now) : keeper_.look(looked, now);
    sync_focus();
    if (ask == FullscreenAsk::State) {
        ask_fullscreen_state(true);
    } else if (ask == FullscreenAsk::Move) {
        if (looked.fullscreen) ask_fullscreen_state(false);
        move_to(place_.area);
    }
}

// A window manager gives the keyboard to a window that enters full screen; it is held back
// while the keeper says so.
void SecondaryPlacement::sync_focus() {
    const bool withhold = managed_ && keeper_.focus_withheld();
    if (withhold == focus_withheld_) return;
    if (x11_) set_focus_hint(*x11_, x11_window_, !withhold);
    focus_withheld_ = withhold;
}

}  // namespace pralune::platform
