#pragma once
// A frame of the main window cut to some areas, so that the renderer draws it there alone and
// the rest of the window keeps the picture it has (shown by glx_present.h). Plain draw-list
// code: no GL calls.
#include <vector>

#include "platform_window/frame_schedule.h"
#include "platform_window/gl_pixel_rect.h"

struct ImDrawData;
struct ImVec2;
struct ImVec4;

namespace pralune::platform {

// Cuts the frame's draw commands to `areas` (points; whole ones that do not overlap,
// disjoint_areas; at a scale of one), a command once for each area it reaches, so that the
// renderer draws nothing outside them, nothing twice, and inside them the pixels the whole
// frame draws; gives the areas in the drawable's pixels, origin bottom left.
std::vector<GlPixelRect> clip_to_areas(ImDrawData& data, const std::vector<AreaBounds>& areas, int drawable_height);

// The area, in points, of a rectangle in the drawable's pixels (origin bottom left) at a scale
// of one, `offset` the draw data's display position: what clip_to_areas gives it for.
AreaBounds area_of(const GlPixelRect& pixels, ImVec2 offset, int drawable_height);

// The box, in points, that the GUI's GL back end scissors for `clip` when it draws the whole
// frame: it truncates each figure toward zero, the bottom edge counted from the drawable's
// bottom. At a scale of one, `offset` the draw data's display position.
AreaBounds scissored_box(const ImVec4& clip, ImVec2 offset, int drawable_height);

}  // namespace pralune::platform
