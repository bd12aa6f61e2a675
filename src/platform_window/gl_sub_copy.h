#pragma once
// Showing part of a window's picture without a swap (X11, GLX_MESA_copy_sub_buffer): a frame
// in which only a small area changed then costs that area, not the whole window, which on a
// software renderer is most of a frame's cost.
#include <SDL.h>

#include <optional>

namespace pralune::platform {

// A rectangle of the drawable in OpenGL's pixel coordinates (origin at the bottom left).
struct GlPixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class SubBufferCopy {
public:
    // With the window's context current. Nothing where the window is not an X11 one, the
    // context is not a GLX one on it (an EGL one, for one) or the driver cannot copy a part.
    static std::optional<SubBufferCopy> for_window(SDL_Window* window);
    // Copies `rect` of the back buffer to the window; the back buffer keeps its contents.
    void copy(const GlPixelRect& rect) const;

private:
    using CopyFunction = void (*)(void* display, unsigned long drawable, int x, int y, int width, int height);
    SubBufferCopy(void* display, unsigned long drawable, CopyFunction copy)
        : display_(display), drawable_(drawable), copy_(copy) {}
    void* display_;
    unsigned long drawable_;
    CopyFunction copy_;
};

}  // namespace pralune::platform
