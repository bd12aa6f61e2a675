/*
 * Shows a rectangle of the back buffer through the driver's glXCopySubBufferMESA. for_window goes
 * from the SDL window to its X display and window, then checks the current GLX context and
 * drawable, the extension list and last the function pointer; the first check that fails gives
 * nothing. copy() passes its rectangle on unchecked. The display is SDL's own, so the object must
 * not be used after SDL has closed it.
 */
#include "platform_window/gl_sub_copy.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstring>

extern "C" const char* glXQueryExtensionsString(Display* display, int screen);
extern "C" struct __GLXcontextRec* glXGetCurrentContext();
extern "C" XID glXGetCurrentDrawable();

namespace pralune::platform {

namespace {

bool has_extension(const char* list, const char* name) {
    if (!list) return false;
    const std::size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + length, name)) {
        // The name counts only as a whole word, since one extension's name can be the beginning of
        // another's.
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

}  // namespace

std::optional<SubBufferCopy> SubBufferCopy::for_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    Display* display = info.info.x11.display;
    // An EGL context on the window (SDL_VIDEO_X11_FORCE_EGL=1) draws into a surface that a
    // GLX copy does not read: it would show nothing.
    if (!glXGetCurrentContext() || glXGetCurrentDrawable() != info.info.x11.window) return std::nullopt;
    // Asked before the pointer is fetched: GLX may give a non-null address for a function the
    // driver does not support.
    if (!has_extension(glXQueryExtensionsString(display, DefaultScreen(display)), "GLX_MESA_copy_sub_buffer")) {
        return std::nullopt;
    }
    auto* copy = reinterpret_cast<CopyFunction>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
    if (!copy) return std::nullopt;
    return SubBufferCopy(display, info.info.x11.window, copy);
}

void SubBufferCopy::copy(const GlPixelRect& rect) const {
    copy_(display_, drawable_, rect.x, rect.y, rect.width, rect.height);
}

}  // namespace pralune::platform
