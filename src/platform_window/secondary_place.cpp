/*
 * Rectangle arithmetic over the monitor list that decides where a secondary window lies. One
 * function turns an area into a monitor's position, the other turns the inputs into a place, a
 * default one meaning hidden. Left and top edges belong to a monitor, right and bottom ones do
 * not, so neighbours never both hold a point.
 */
#include "platform_window/secondary_place.h"

#include <algorithm>

namespace pralune::platform {

namespace {

long long overlap(const ScreenArea& a, const ScreenArea& b) {
    const long long w = std::min(a.left + a.width, b.left + b.width) - std::max(a.left, b.left);
    const long long h = std::min(a.top + a.height, b.top + b.height) - std::max(a.top, b.top);
    // Both sides are tested because two negative ones would multiply to a positive area: 10 pixels
    // apart each way would count as 100.
    return w > 0 && h > 0 ? w * h : 0;
}

bool holds(const ScreenArea& m, int x, int y) {
    return x >= m.left && x < m.left + m.width && y >= m.top && y < m.top + m.height;
}

}  // namespace

std::optional<std::size_t> monitor_holding(const std::vector<DisplayInfo>& monitors, const ScreenArea& area) {
    const int cx = area.left + area.width / 2, cy = area.top + area.height / 2;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        if (holds(area_of(monitors[i]), cx, cy)) return i;
    }
    std::optional<std::size_t> best;
    long long most = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        // Only a larger overlap replaces the best: the first of equals wins, and an area
        // overlapping no monitor gives nothing.
        if (const long long o = overlap(area_of(monitors[i]), area); o > most) {
            most = o;
            best = i;
        }
    }
    return best;
}

SecondaryPlace place_secondary(const PlaceInputs& in) {
    static const std::vector<DisplayInfo> none;
    const auto& monitors = in.monitors ? *in.monitors : none;
    std::optional<std::size_t> at = in.chosen;
    if (!at) {
        for (std::size_t i = 0; i < monitors.size() && !at; ++i) {
            if (holds(area_of(monitors[i]), in.own_area.left, in.own_area.top)) at = i;
        }
        if (at && !in.fullscreen) return {SecondaryPlace::Kind::Windowed, in.own_area};
    }
    // A chosen position can outlast its monitor: 1 with a single monitor left hides the window.
    if (!at || *at >= monitors.size()) return {};
    const ScreenArea target = area_of(monitors[*at]);
    if (target.width <= 0 || target.height <= 0) return {};
    if (in.main_monitor && *in.main_monitor != *at && *in.main_monitor < monitors.size() &&
        overlap(target, area_of(monitors[*in.main_monitor])) > 0) {
        return {};
    }
    return {in.fullscreen ? SecondaryPlace::Kind::Fullscreen : SecondaryPlace::Kind::Windowed, target};
}

}  // namespace pralune::platform
