#pragma once
// The display monitors of the desktop, as the window system reports them.
#include <cstdint>
#include <string>
#include <vector>

namespace pralune::platform {

struct DisplayInfo {
    std::string name;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool is_primary = false;
};

// SDL's display list in SDL's order (full bounds, display name), without the displays whose
// output XRandR reports switched off (SDL keeps them listed). The primary one is the
// display whose position matches XRandR's primary output; display 0 when XRandR names none.
// Empty when the video system cannot start.
std::vector<DisplayInfo> list_displays();

}  // namespace pralune::platform
