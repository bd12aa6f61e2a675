/*
 * Builds the monitor list from one of two sources: XRandR's lit outputs, read first and then
 * turned into monitors with a single primary, or SDL's displays. Both readers skip entries they
 * cannot query, so a list may be shorter than the desktop's and may be empty.
 */
#include "platform_window/display_list.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>


namespace pralune::platform {

std::vector<DisplayInfo> monitors_of(const std::vector<LitOutput>& lit) {
    std::vector<DisplayInfo> list;
    for (const auto& o : lit) list.push_back(DisplayInfo{o.name, o.left, o.top, o.width, o.height, o.primary});
    // One primary at most, and one whenever there is a monitor.
    const auto primary = std::find_if(list.begin(), list.end(), [](const DisplayInfo& d) { return d.is_primary; });
    // Only the first flagged output keeps its flag: primaries at places 1 and 2 leave just 1. With
    // none flagged, primary is end(), so this clears nothing and the next line marks the first.
    for (auto it = list.begin(); it != list.end(); ++it) it->is_primary = it == primary;
    if (primary == list.end() && !list.empty()) list.front().is_primary = true;
    return list;
}

std::vector<LitOutput> read_lit_outputs(const X11State& x) {
    std::vector<LitOutput> lit;
    int major = 0, minor = 0;
    // RandR 1.2 gives an empty list, 1.3 and 2.0 go on. The test of randr_base comes first, so
    // without the extension no RandR request is made.
    if (x.randr_base < 0 || !XRRQueryVersion(x.display, &major, &minor) || major < 1 || (major == 1 && minor < 3)) {
        return lit;
    }
    // The "Current" call returns the configuration the server already holds, without the slow
    // probing of the hardware.
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(x.display, x.root);
    if (!res) return lit;
    const RROutput primary = XRRGetOutputPrimary(x.display, x.root);
    for (int i = 0; i < res->noutput; ++i) {
        XRROutputInfo* out = XRRGetOutputInfo(x.display, res, res->outputs[i]);
        if (!out) continue;
        // An output without a CRTC shows no picture. Two outputs mirrored on one CRTC give two
        // entries with the same area.
        if (out->crtc != 0) {
            if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(x.display, res, out->crtc)) {
                if (crtc->mode != 0 && crtc->width > 0 && crtc->height > 0) {
                    lit.push_back(LitOutput{std::string(out->name, static_cast<std::size_t>(out->nameLen)), crtc->x,
                                            crtc->y, static_cast<std::int32_t>(crtc->width),
                                            static_cast<std::int32_t>(crtc->height), res->outputs[i] == primary});
                }
                // Freed whether or not the output was taken; the entry holds its own copy of the
                // name and figures.
                XRRFreeCrtcInfo(crtc);
            }
        }
        XRRFreeOutputInfo(out);
    }
    XRRFreeScreenResources(res);
    return lit;
}

std::vector<DisplayInfo> sdl_displays() {
    std::vector<DisplayInfo> list;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
        const char* name = SDL_GetDisplayName(i);
        // SDL may have no name for a display, and a std::string cannot be built from null. SDL's
        // display 0 counts as the primary.
        list.push_back(DisplayInfo{name ? name : "", bounds.x, bounds.y, bounds.w, bounds.h, i == 0});
    }
    return list;
}

}  // namespace pralune::platform
