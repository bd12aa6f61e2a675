#pragma once
// Keeping the main window on the operator's monitor when the outputs move: plain code, no
// window-system calls. A window manager such as openbox moves no window when an output moves,
// so an output placed above or left of the operator's monitor would leave the desk over the
// projector, where the focused desk stacks above the room's picture; the shell moves it back.
#include <optional>
#include <string>
#include <vector>

#include "platform_window/secondary_place.h"

namespace pralune::platform {

// Where the main window belongs: the output it lies on, by name, and the offset of its
// top-left corner from that output's.
struct MainWindowHome {
    std::string output;
    int dx = 0, dy = 0;
    bool operator==(const MainWindowHome&) const = default;
};

// The home of a window at `window`: the monitor that holds it (monitor_holding); nothing when
// it lies on none.
std::optional<MainWindowHome> home_of(const std::vector<DisplayInfo>& monitors, const ScreenArea& window);

struct ScreenPoint {
    int left = 0, top = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// After the outputs changed, the window at `window` with its home from before: where its
// top-left corner goes, or nothing where it stays. While its home output is lit and moved
// from under it, it goes after it: at the same offset from its corner, kept inside it. With the
// home gone it stays, unless it lies over the audience's monitor (`audience`, by position) or
// off every monitor: then it goes onto the first monitor that is not the audience's, where
// one is lit.
std::optional<ScreenPoint> main_window_return(const std::vector<DisplayInfo>& monitors,
                                              const std::optional<MainWindowHome>& home, const ScreenArea& window,
                                              std::optional<std::size_t> audience);

}  // namespace pralune::platform
