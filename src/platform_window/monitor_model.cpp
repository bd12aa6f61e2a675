/*
 * Holds the monitor list and the main window's home on it, and counts each real change of the
 * list.
 */
#include "platform_window/monitor_model.h"

namespace pralune::platform {

bool MonitorModel::replace(std::vector<DisplayInfo> now) {
    if (now == monitors_) return false;
    monitors_ = std::move(now);
    ++generation_;
    return true;
}

std::optional<std::size_t> MonitorModel::place_of(const std::string& output) const {
    for (std::size_t i = 0; i < monitors_.size(); ++i) {
        if (monitors_[i].name == output) return i;
    }
    return std::nullopt;
}

std::optional<ScreenPoint> MonitorModel::follow_outputs(const ScreenArea& main, std::optional<std::size_t> audience) {
    const auto to = main_window_return(monitors_, home_, main, audience);
    // The new place is recorded at once, before the caller moves the window, so the next change is
    // measured from there.
    main_window_at(to ? ScreenArea{to->left, to->top, main.width, main.height} : main);
    return to;
}

}  // namespace pralune::platform
