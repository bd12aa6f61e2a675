#include "platform_window/display_list.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <optional>

namespace pralune::platform {

namespace {

struct Point {
    int x = 0;
    int y = 0;
};

// Top-left corner of XRandR's primary output, when there is one with a screen area.
std::optional<Point> xrandr_primary_origin() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    std::optional<Point> origin;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    // The primary output exists from RandR 1.3 on; without the extension there is none.
    if (!XRRQueryExtension(display, &event_base, &error_base) || !XRRQueryVersion(display, &major, &minor) ||
        major < 1 || (major == 1 && minor < 3)) {
        XCloseDisplay(display);
        return std::nullopt;
    }
    const Window root = DefaultRootWindow(display);
    const RROutput primary = XRRGetOutputPrimary(display, root);
    if (primary != 0) {
        if (XRRScreenResources* res = XRRGetScreenResourcesCurrent(display, root)) {
            if (XRROutputInfo* out = XRRGetOutputInfo(display, res, primary)) {
                if (out->crtc != 0) {
                    if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, res, out->crtc)) {
                        origin = Point{crtc->x, crtc->y};
                        XRRFreeCrtcInfo(crtc);
                    }
                }
                XRRFreeOutputInfo(out);
            }
            XRRFreeScreenResources(res);
        }
    }
    XCloseDisplay(display);
    return origin;
}

}  // namespace

std::vector<DisplayInfo> list_displays() {
    std::vector<DisplayInfo> list;
    const bool started_here = SDL_WasInit(SDL_INIT_VIDEO) == 0;
    if (started_here && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return list;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
        const char* name = SDL_GetDisplayName(i);
        list.push_back(DisplayInfo{name ? name : "", bounds.x, bounds.y, bounds.w, bounds.h, false});
    }
    if (started_here) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (list.empty()) return list;
    const auto origin = xrandr_primary_origin();
    bool marked = false;
    if (origin) {
        for (auto& d : list) {
            if (d.left == origin->x && d.top == origin->y) {
                d.is_primary = true;
                marked = true;
                break;
            }
        }
    }
    if (!marked) list.front().is_primary = true;
    return list;
}

}  // namespace pralune::platform
