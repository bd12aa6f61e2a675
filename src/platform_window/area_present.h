#pragma once
// A frame of the main window drawn and shown in one area alone: the rest of the window keeps
// the picture it has. Only where the renderer can show a part of a frame (gl_sub_copy.h).
#include <SDL.h>

#include <optional>

#include "platform_window/frame_schedule.h"
#include "platform_window/gl_sub_copy.h"

struct ImDrawData;

namespace pralune::platform {

class AreaPresent {
public:
    // Nothing where the renderer cannot show a part.
    static std::optional<AreaPresent> for_window(SDL_Window* window);

    // Cuts every draw command of the frame to `area` (points, whole pixels outward), so that
    // the renderer skips what lies outside it; gives the area in the drawable's pixels,
    // origin bottom left.
    static GlPixelRect clip_to_area(ImDrawData& data, AreaBounds area, int drawable_height);
    // Shows that area of the back buffer.
    void show(const GlPixelRect& rect) const;

private:
    explicit AreaPresent(SubBufferCopy copy) : copy_(copy) {}
    SubBufferCopy copy_;
};

}  // namespace pralune::platform
