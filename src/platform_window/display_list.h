#pragma once
// The display monitors of the desktop, as the X server has them.
#include <cstdint>
#include <string>
#include <vector>

#include "platform_window/x11_state.h"

namespace pralune::platform {

struct DisplayInfo {
    std::string name;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool is_primary = false;
    bool operator==(const DisplayInfo&) const = default;
};

// An output that XRandR reports lit (it has a mode on a CRTC), in the X server's order.
struct LitOutput {
    std::string name;
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    bool primary = false;
};

// The monitor list: the outputs in the X server's order, which stays the same for the server's
// life, so that a place in the list names the same output whatever is made primary. The primary
// is a flag; with no primary output the first one is taken as primary.
std::vector<DisplayInfo> monitors_of(const std::vector<LitOutput>& lit);

// XRandR's lit outputs, read on the program's connection: no connection is opened. Empty when
// the server has no RandR 1.3.
std::vector<LitOutput> read_lit_outputs(const X11State& x);

// SDL's display list, for video drivers other than X11 (on X11 its bounds go stale after a
// mode change and are not used).
std::vector<DisplayInfo> sdl_displays();

}  // namespace pralune::platform
