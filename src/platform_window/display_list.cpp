#include "platform_window/display_list.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <optional>

namespace pralune::platform {

namespace {

struct Point {
    int x = 0;
    int y = 0;
};
struct Area {
    int x = 0, y = 0, width = 0, height = 0;
};

// What XRandR says of the screen: the top-left corner of its primary output, when there is
// one with a screen area, and the areas of the outputs that are on.
struct XrandrFacts {
    std::optional<Point> primary_origin;
    std::vector<Area> lit;
};

std::optional<XrandrFacts> xrandr_facts() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    // The primary output exists from RandR 1.3 on; without the extension there is none.
    if (!XRRQueryExtension(display, &event_base, &error_base) || !XRRQueryVersion(display, &major, &minor) ||
        major < 1 || (major == 1 && minor < 3)) {
        XCloseDisplay(display);
        return std::nullopt;
    }
    XrandrFacts facts;
    const Window root = DefaultRootWindow(display);
    if (XRRScreenResources* res = XRRGetScreenResourcesCurrent(display, root)) {
        for (int i = 0; i < res->ncrtc; ++i) {
            if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, res, res->crtcs[i])) {
                if (crtc->mode != 0 && crtc->noutput > 0) {
                    facts.lit.push_back(Area{crtc->x, crtc->y, static_cast<int>(crtc->width), static_cast<int>(crtc->height)});
                }
                XRRFreeCrtcInfo(crtc);
            }
        }
        const RROutput primary = XRRGetOutputPrimary(display, root);
        if (primary != 0) {
            if (XRROutputInfo* out = XRRGetOutputInfo(display, res, primary)) {
                if (out->crtc != 0) {
                    if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, res, out->crtc)) {
                        facts.primary_origin = Point{crtc->x, crtc->y};
                        XRRFreeCrtcInfo(crtc);
                    }
                }
                XRRFreeOutputInfo(out);
            }
        }
        XRRFreeScreenResources(res);
    }
    XCloseDisplay(display);
    return facts;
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
    const auto facts = xrandr_facts();
    // SDL keeps a display whose output was switched off (a projector's) in its list.
    if (facts && !facts->lit.empty()) {
        std::erase_if(list, [&](const DisplayInfo& d) {
            return std::none_of(facts->lit.begin(), facts->lit.end(), [&](const Area& a) {
                return a.x == d.left && a.y == d.top && a.width == d.width && a.height == d.height;
            });
        });
    }
    if (list.empty()) return list;
    const auto origin = facts ? facts->primary_origin : std::nullopt;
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
