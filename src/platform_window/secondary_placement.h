#pragma once
// Where and how a secondary window is shown: the options the application asks for go to the
// window system when they change; a full-screen window is kept so under a window manager
// without taking the keyboard from the main window; one whose monitor went dark waits for
// it hidden. SDL, and X11 where SDL says too little.
#include <SDL.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "platform_window/fullscreen_keeper.h"
#include "platform_window/window_shell.h"
#include "platform_window/x11_window_manager.h"

namespace pralune::platform {

class SecondaryPlacement {
public:
    using Clock = std::chrono::steady_clock;

    // For a window made hidden with the options of `wanted`; `watch` hears what the window
    // manager does to it. Shows it, unless its monitor is dark.
    SecondaryPlacement(SDL_Window* window, const SecondaryWindow& wanted, WindowManagerWatch& watch);

    // In a frame, before the window draws: what changed since the last call goes to the
    // window system. `displays_changed`: the monitors changed since the last frame.
    void apply(const SecondaryWindow& wanted, bool displays_changed);
    // Between frames: looks at a full-screen window after the window manager changed it, or
    // once an ask of it is due to be answered.
    void tend(Clock::time_point now);
    // When tend is to look again, without a change.
    std::optional<Clock::time_point> answer_due() const;
    // Hidden, waiting for its monitor: it is not drawn.
    bool parked() const { return parked_at_.has_value(); }
    // Shown again since the last call: drawn whether or not its content changed.
    bool take_shown_again() { return std::exchange(shown_again_, false); }

private:
    struct Options {
        std::string title;
        int left = 0, top = 0, width = 0, height = 0;
        bool fullscreen = false;
        bool decorated = true;
    };
    static Options options_of(const SecondaryWindow& w) {
        return {w.title, w.left, w.top, w.width, w.height, w.fullscreen, w.decorated};
    }
    void park();
    void unpark(const Options& wanted);
    void enter_fullscreen(const Options& wanted);
    void sync_focus();

    SDL_Window* window_;
    WindowManagerWatch* watch_;
    Options applied_;
    // A window manager holds the window: it may take it out of full screen, move it, and
    // give it the keyboard.
    bool managed_ = false;
    FullscreenKeeper keeper_;     // while managed and full screen
    bool focus_withheld_ = false;  // as the window system was told
    // Hidden while no monitor is lit at this place (its own, which went dark): a window
    // manager would put it full screen over the monitor that is left, the operator's.
    std::optional<SDL_Point> parked_at_;
    bool shown_again_ = false;
};

}  // namespace pralune::platform
