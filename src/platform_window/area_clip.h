#pragma once
// A frame of the main window drawn and shown in some areas alone: the rest of the window
// keeps the picture it has. Only where the renderer can show a part of a frame (gl_sub_copy.h).
#include <SDL.h>

#include <optional>
#include <vector>

#include "platform_window/frame_schedule.h"
#include "platform_window/gl_sub_copy.h"

struct ImDrawData;

namespace pralune::platform {

class AreaPresent {
public:
    // Nothing where the renderer cannot show a part.
    static std::optional<AreaPresent> for_window(SDL_Window* window);

    // Cuts the frame's draw commands to `areas` (points; whole ones that do not overlap,
    // disjoint_areas; at a scale of one), a command once for each area it reaches, so that
    // the renderer draws nothing outside them, nothing twice, and inside them the pixels the
    // whole frame draws; gives the areas in the drawable's pixels, origin bottom left.
    static std::vector<GlPixelRect> clip_to_areas(ImDrawData& data, const std::vector<AreaBounds>& areas,
                                                  int drawable_height);
    // Shows that area of the back buffer.
    void show(const GlPixelRect& rect) const;

private:
    explicit AreaPresent(SubBufferCopy copy) : copy_(copy) {}
    SubBufferCopy copy_;
};

}  // namespace pralune::platform
