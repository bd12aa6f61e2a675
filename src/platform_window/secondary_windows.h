#pragma once
// The secondary windows' life (window_shell.h, SecondaryWindow), in the order of its hooks:
// each window asked for in a frame is opened hidden, placed where the placement rule says
// (secondary_placement.h), drawn when what it shows changed, and closed by the first frame
// that does not ask for it. Between frames it is tended as the window manager acts on it.
#include <SDL.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform_window/monitor_model.h"
#include "platform_window/native_window.h"
#include "platform_window/secondary_placement.h"
#include "platform_window/window_shell.h"
#include "platform_window/x11_event_hub.h"

namespace pralune::platform {

class SecondaryWindows {
public:
    using Clock = std::chrono::steady_clock;

    SecondaryWindows(GlRenderer& renderer, X11EventHub& hub) : renderer_(&renderer), hub_(&hub) {}
    ~SecondaryWindows() { close_all(); }
    SecondaryWindows(const SecondaryWindows&) = delete;
    SecondaryWindows& operator=(const SecondaryWindows&) = delete;

    // Asked for in this frame (FramePort::show_secondary); a frame begins with none asked.
    void want(SecondaryWindow window) { wanted_.push_back(std::move(window)); }
    void clear_wanted() { wanted_.clear(); }
    // In a frame, once the main window is drawn: the windows asked for opened, placed and
    // drawn, the others closed. `main_monitor` holds the main window. With `timing`, each
    // window drawn is noted there. False when a window left pointer events for the next frame.
    bool draw(const MonitorModel& monitors, std::optional<std::size_t> main_monitor, FrameTiming* timing);
    // Between frames, after the hub heard of a change (or `window_manager`, one that started
    // or ended), and once an answer of the window manager is due.
    void tend(bool window_manager, Clock::time_point now);
    // The earliest time a silent window manager counts as having answered.
    std::optional<Clock::time_point> answer_due() const;

    // The monitor a window asks for (the audience's), by position.
    std::optional<std::size_t> asked_monitor() const;
    // The first window shown and its GL context.
    std::optional<std::pair<SDL_Window*, SDL_GLContext>> first_shown() const;
    NativeWindow* window_of(Uint32 id);
    void close_all();

private:
    struct Secondary {
        NativeWindow native;
        SecondaryWindow wanted;  // of the last frame
        std::optional<std::uint64_t> drawn_content;
        std::optional<SecondaryPlacement> placement;  // once the window is made
        std::uint64_t monitors_generation = 0;        // of the monitors its place was worked out with
    };
    bool open(Secondary& sec, const SecondaryWindow& wanted, const SecondaryPlace& place, std::uint64_t generation);
    void close(Secondary& sec);

    GlRenderer* renderer_;
    X11EventHub* hub_;
    std::map<std::string, Secondary> windows_;
    std::vector<SecondaryWindow> wanted_;
};

}  // namespace pralune::platform
