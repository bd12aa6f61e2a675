/*
 * Shows rectangles of the back buffer without a swap where GLX allows it, and waits for the X
 * server. for_window gives an object in each case: copy_ is set only when context, drawable,
 * extension and function pointer all pass, and a null copy_ turns copy() into a no-op. Display and
 * drawable are kept either way.
 */
#include "platform_window/glx_present.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <cstring>

extern "C" const char* glXQueryExtensionsString(Display* display, int screen);
extern "C" struct __GLXcontextRec* glXGetCurrentContext();
extern "C" XID glXGetCurrentDrawable();

namespace pralune::platform {

namespace {

bool has_glx_extension(const char* list, const char* name) {
    if (!list) return false;
    const std::size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + length, name)) {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

}  // namespace

GlxPresent GlxPresent::for_window(const X11State& x, XWindowId window) {
    // The answer for each failed check below: without a copy function, but with the display, so
    // wait_for_server() still works.
    const GlxPresent waits_only(x.display, window, nullptr);
    // An EGL context on the window (SDL_VIDEO_X11_FORCE_EGL=1) draws into a surface that a
    // GLX copy does not read: it would show nothing.
    if (!glXGetCurrentContext() || glXGetCurrentDrawable() != window) return waits_only;
    if (!has_glx_extension(glXQueryExtensionsString(x.display, x.screen), "GLX_MESA_copy_sub_buffer")) {
        return waits_only;
    }
    auto* copy = reinterpret_cast<CopyFunction>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
    if (!copy) return waits_only;
    return GlxPresent(x.display, window, copy);
}

void GlxPresent::copy(const GlPixelRect& rect) const {
    if (copy_ && rect.width > 0 && rect.height > 0) copy_(display_, drawable_, rect.x, rect.y, rect.width, rect.height);
}

void GlxPresent::wait_for_server() const {
    // False leaves the events that arrived in the queue; True would throw them away before SDL
    // reads them.
    if (display_) XSync(display_, False);
}

}  // namespace pralune::platform
