/*
 * Works out where the main window goes when the monitors change, from values alone. home_of
 * records the monitor's name and the window's offset on it; main_window_return later looks that
 * name up in the new list and applies the offset there. Only without that monitor does it weigh
 * the audience's monitor and look for another one.
 */
#include "platform_window/main_window_place.h"

#include <algorithm>

namespace pralune::platform {

namespace {

// Laid at `offset` from the monitor's corner, kept inside it where it fits.
ScreenPoint inside(const DisplayInfo& m, int dx, int dy, const ScreenArea& window) {
    // On a monitor at 1920, 1280 wide, a window 800 wide with dx 700 is held at 2400, not 2620. A
    // window wider than the monitor gets the monitor's left edge, as the outer max wins.
    const int left = std::max(m.left, std::min(m.left + dx, m.left + m.width - window.width));
    const int top = std::max(m.top, std::min(m.top + dy, m.top + m.height - window.height));
    return {left, top};
}

bool overlaps(const DisplayInfo& m, const ScreenArea& a) {
    // Strictly greater, so a window that only touches the monitor's edge does not overlap it.
    return std::min(m.left + m.width, a.left + a.width) > std::max(m.left, a.left) &&
           std::min(m.top + m.height, a.top + a.height) > std::max(m.top, a.top);
}

}  // namespace

std::optional<MainWindowHome> home_of(const std::vector<DisplayInfo>& monitors, const ScreenArea& window) {
    const auto at = monitor_holding(monitors, window);
    if (!at) return std::nullopt;
    const DisplayInfo& m = monitors[*at];
    return MainWindowHome{m.name, window.left - m.left, window.top - m.top};
}

std::optional<ScreenPoint> main_window_return(const std::vector<DisplayInfo>& monitors,
                                              const std::optional<MainWindowHome>& home, const ScreenArea& window,
                                              std::optional<std::size_t> audience) {
    const auto on = monitor_holding(monitors, window);
    if (home) {
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            if (monitors[i].name != home->output) continue;
            // Its monitor did not move: where it lies is the operator's doing.
            if (window.left - monitors[i].left == home->dx && window.top - monitors[i].top == home->dy) return std::nullopt;
            const ScreenPoint to = inside(monitors[i], home->dx, home->dy, window);
            // Being kept inside the monitor can lead to the place the window already has; then
            // there is nothing to move.
            if (to == ScreenPoint{window.left, window.top}) return std::nullopt;
            return to;
        }
    }
    const bool over_audience = audience && *audience < monitors.size() && overlaps(monitors[*audience], window);
    if (on && !over_audience) return std::nullopt;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        if (audience && *audience == i) continue;
        return inside(monitors[i], home ? home->dx : 0, home ? home->dy : 0, window);
    }
    return std::nullopt;
}

}  // namespace pralune::platform
