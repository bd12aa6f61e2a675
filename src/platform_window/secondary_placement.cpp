#include "platform_window/secondary_placement.h"

#include <algorithm>

#include "platform_window/display_list.h"
#include "platform_window/x11_focus.h"

namespace pralune::platform {

namespace {

bool lit_display_at(int x, int y) {
    const auto displays = list_displays();
    return std::any_of(displays.begin(), displays.end(), [&](const DisplayInfo& d) {
        return x >= d.left && x < d.left + d.width && y >= d.top && y < d.top + d.height;
    });
}

// The display that holds the window's place; the window's own rectangle off every display.
SDL_Rect fullscreen_bounds(int left, int top, int width, int height) {
    const SDL_Point at{left, top};
    SDL_Rect bounds{left, top, std::max(1, width), std::max(1, height)};
    const int display = SDL_GetPointDisplayIndex(&at);
    if (display >= 0) SDL_GetDisplayBounds(display, &bounds);
    return bounds;
}

}  // namespace

SecondaryPlacement::SecondaryPlacement(SDL_Window* window, const SecondaryWindow& wanted, WindowManagerWatch& watch)
    : window_(window), watch_(&watch), applied_(options_of(wanted)) {
    watch_->watch(window_);
    managed_ = window_manager_running(window_);
    if (wanted.fullscreen && !lit_display_at(wanted.left, wanted.top)) {
        parked_at_ = SDL_Point{wanted.left, wanted.top};
        return;
    }
    if (wanted.fullscreen) keeper_.entered(Clock::now());
    sync_focus();
    show_without_focus(window_);
}

// Each option goes to the window system only when it changed, so a window manager is not
// asked to move the window on every frame.
void SecondaryPlacement::apply(const SecondaryWindow& wanted_window, bool displays_changed) {
    const Options wanted = options_of(wanted_window);
    const Options last = applied_;
    applied_ = wanted;
    if (last.title != wanted.title) SDL_SetWindowTitle(window_, wanted.title.c_str());
    // What it is asked while its monitor is dark (the application's list may have lost the
    // monitor and fall back to the first) would put it over the operator's.
    if (!parked_at_ && last.fullscreen && displays_changed && !lit_display_at(last.left, last.top)) {
        parked_at_ = SDL_Point{last.left, last.top};
        park();
    }
    if (parked_at_) {
        if (displays_changed && lit_display_at(parked_at_->x, parked_at_->y)) unpark(wanted);
        return;
    }
    const bool moved = last.left != wanted.left || last.top != wanted.top;
    const bool resized = last.width != wanted.width || last.height != wanted.height;
    const bool refit = last.fullscreen != wanted.fullscreen || (wanted.fullscreen && (moved || resized));
    if (refit && last.fullscreen) SDL_SetWindowFullscreen(window_, 0);
    if (last.decorated != wanted.decorated) SDL_SetWindowBordered(window_, wanted.decorated ? SDL_TRUE : SDL_FALSE);
    if (!wanted.fullscreen) {
        keeper_ = FullscreenKeeper{};
        sync_focus();
        if (moved || refit) SDL_SetWindowPosition(window_, wanted.left, wanted.top);
        if (resized || refit) SDL_SetWindowSize(window_, std::max(1, wanted.width), std::max(1, wanted.height));
        return;
    }
    if (refit) {
        keeper_.entered(Clock::now());
        sync_focus();
        enter_fullscreen(wanted);
    }
}

void SecondaryPlacement::park() {
    SDL_HideWindow(window_);
    // Out of full screen, so that the next ask is one SDL makes.
    SDL_SetWindowFullscreen(window_, 0);
    keeper_ = FullscreenKeeper{};
}

// Back at once as it is now asked for, without the keyboard: laid out while hidden, so that
// a window manager maps it so.
void SecondaryPlacement::unpark(const Options& wanted) {
    parked_at_.reset();
    SDL_SetWindowBordered(window_, wanted.decorated ? SDL_TRUE : SDL_FALSE);
    if (wanted.fullscreen) {
        keeper_.entered(Clock::now());
        sync_focus();
        enter_fullscreen(wanted);
    } else {
        SDL_SetWindowPosition(window_, wanted.left, wanted.top);
        SDL_SetWindowSize(window_, std::max(1, wanted.width), std::max(1, wanted.height));
    }
    show_without_focus(window_);
    watch_->watch(window_);
    shown_again_ = true;
}

// Laid over its display first: without a window manager the full-screen request alone
// changes nothing, with one it is the display it fills.
void SecondaryPlacement::enter_fullscreen(const Options& wanted) {
    const SDL_Rect bounds = fullscreen_bounds(wanted.left, wanted.top, wanted.width, wanted.height);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, std::max(1, bounds.w), std::max(1, bounds.h));
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

std::optional<SecondaryPlacement::Clock::time_point> SecondaryPlacement::answer_due() const {
    if (!managed_ || !applied_.fullscreen || parked_at_) return std::nullopt;
    return keeper_.answer_due();
}

// A full-screen window in its place is left alone.
void SecondaryPlacement::tend(Clock::time_point now) {
    if (!managed_ || !applied_.fullscreen || parked_at_) return;
    const bool changed = watch_->take_change(window_);
    const auto due = keeper_.answer_due();
    if (!changed && !(due && *due <= now)) return;
    // Moved off a monitor that went dark: the frame that hears of it hides the window.
    if (!lit_display_at(applied_.left, applied_.top)) return;
    const auto at = window_placement(window_);
    FullscreenSeen seen;
    if (at) {
        const SDL_Rect b = fullscreen_bounds(applied_.left, applied_.top, applied_.width, applied_.height);
        seen = {at->viewable, at->fullscreen, at->left == b.x && at->top == b.y && at->width == b.w && at->height == b.h};
    }
    const FullscreenAsk ask = keeper_.look(seen, now);
    sync_focus();
    if (ask == FullscreenAsk::State) {
        ask_fullscreen(window_);
    } else if (ask == FullscreenAsk::Refit) {
        SDL_SetWindowFullscreen(window_, 0);
        enter_fullscreen(applied_);
    }
}

// A window manager gives the keyboard to a window that enters full screen; it is held back
// while the keeper says so.
void SecondaryPlacement::sync_focus() {
    const bool withhold = managed_ && keeper_.focus_withheld();
    if (withhold == focus_withheld_) return;
    set_focus_hint(window_, !withhold);
    focus_withheld_ = withhold;
}

}  // namespace pralune::platform
