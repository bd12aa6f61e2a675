#pragma once
// The monitors as the X server has them, and the main window's place among them: plain code.
// The shell reads the outputs (display_list.h) and the main window's area and hands them here;
// the placement rule of the secondary windows (secondary_place.h) and the main window's own
// place (main_window_place.h) are worked out from what this holds.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform_window/display_list.h"
#include "platform_window/main_window_place.h"
#include "platform_window/secondary_place.h"

namespace pralune::platform {

class MonitorModel {
public:
    // The outputs as read now; true when they differ from the list held, which then counts as
    // one more generation.
    bool replace(std::vector<DisplayInfo> now);
    const std::vector<DisplayInfo>& monitors() const { return monitors_; }
    // Counts the changes of the list; 0 before the first.
    std::uint64_t generation() const { return generation_; }

    // The monitor that holds `area` (monitor_holding), by position.
    std::optional<std::size_t> holding(const ScreenArea& area) const { return monitor_holding(monitors_, area); }
    // The position of the lit output named so.
    std::optional<std::size_t> place_of(const std::string& output) const;

    // The main window lies at `main` with the monitors as they are (it was placed or moved).
    void main_window_at(const ScreenArea& main) { home_ = home_of(monitors_, main); }
    // After replace() changed the list, with the main window at `main` and the audience's
    // monitor by position: where the main window goes (main_window_return), nothing where it
    // stays. Its home is then where it goes.
    std::optional<ScreenPoint> follow_outputs(const ScreenArea& main, std::optional<std::size_t> audience);

private:
    std::vector<DisplayInfo> monitors_;
    std::uint64_t generation_ = 0;
    std::optional<MainWindowHome> home_;  // as of the monitors held
};

}  // namespace pralune::platform
