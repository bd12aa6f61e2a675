#pragma once
// Where a secondary window goes, from the monitors as the X server has them: plain code, no
// window-system calls. The shell works it out again whenever one of its inputs changes and
// applies only what differs from what it applied last.
#include <cstddef>
#include <optional>
#include <vector>

#include "platform_window/display_list.h"

namespace pralune::platform {

struct ScreenArea {
    int left = 0, top = 0, width = 0, height = 0;  // virtual-desktop pixels
    bool operator==(const ScreenArea&) const = default;
};

inline ScreenArea area_of(const DisplayInfo& d) { return {d.left, d.top, d.width, d.height}; }

struct PlaceInputs {
    const std::vector<DisplayInfo>* monitors = nullptr;  // lit, in the shell's order
    // The monitor asked for, by its position in `monitors`; nothing: the window's own area.
    std::optional<std::size_t> chosen;
    ScreenArea own_area;     // used only without `chosen`
    bool fullscreen = false;
    // The monitor that holds the main window, by position; nothing when it lies on none.
    std::optional<std::size_t> main_monitor;
};

struct SecondaryPlace {
    enum class Kind { Hidden, Fullscreen, Windowed };
    Kind kind = Kind::Hidden;
    ScreenArea area;  // none while hidden
    bool operator==(const SecondaryPlace&) const = default;
};

// The chosen monitor lit: full screen on it (or a window at its area). Hidden while it is gone,
// and while it lies over the main window's monitor without being that one (mirrored outputs),
// since the room's picture would cover the operator's desk. A window of no monitor fills the
// monitor that holds its top-left corner, and is hidden when none does.
SecondaryPlace place_secondary(const PlaceInputs& in);

// The monitor that holds the centre of `area`, else the one it overlaps most; by position.
std::optional<std::size_t> monitor_holding(const std::vector<DisplayInfo>& monitors, const ScreenArea& area);

}  // namespace pralune::platform
