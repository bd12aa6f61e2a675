#pragma once
// The X11 side of presenting a window's frames, so that the renderer never sees X: the
// window's display and drawable, found once; showing an area of the back buffer without a swap
// (GLX_MESA_copy_sub_buffer), so that a frame in which only a small area changed costs that
// area, not the whole window, which on a software renderer is most of a frame's cost; and
// waiting for the X server.
#include "platform_window/gl_pixel_rect.h"
#include "platform_window/x11_state.h"

namespace pralune::platform {

class GlxPresent {
public:
    // Of no X11 window: copies nothing and waits for nothing.
    GlxPresent() = default;
    // With the window's context current, which decides whether an area can be copied.
    static GlxPresent for_window(const X11State& x, XWindowId window);

    // Whether copy() shows an area: not where the window is not an X11 one, the context is
    // not a GLX one on it (an EGL one, for one) or the driver cannot copy a part.
    bool can_copy_part() const { return copy_ != nullptr; }
    // Copies `rect` of the back buffer to the window; the back buffer keeps its contents. An
    // empty one, or one where can_copy_part() is false, copies nothing.
    void copy(const GlPixelRect& rect) const;
    // Measurements only: returns once the X server has handled every request of the
    // connection, such as the picture a swap sent it. SDL keeps one connection for all its
    // windows, so this serves every window of the program.
    void wait_for_server() const;

private:
    using CopyFunction = void (*)(void* display, unsigned long drawable, int x, int y, int width, int height);
    GlxPresent(_XDisplay* display, XWindowId drawable, CopyFunction copy)
        : display_(display), drawable_(drawable), copy_(copy) {}
    _XDisplay* display_ = nullptr;
    XWindowId drawable_ = 0;
    CopyFunction copy_ = nullptr;
};

}  // namespace pralune::platform
