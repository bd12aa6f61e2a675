#pragma once
// A rectangle of a window's drawable in OpenGL's pixel coordinates, as glScissor and a copy of
// part of the back buffer take it.

namespace pralune::platform {

// Origin at the bottom left of the drawable.
struct GlPixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

}  // namespace pralune::platform
