/*
 * Asks GLX about the context current on the calling thread, each step giving up with no facts when
 * it fails; GlRenderer::create turns on copying of opaque pictures only when facts came back and
 * say the device is not accelerated.
 */
#include "platform_window/gl_driver_facts.h"

#include <SDL.h>
#include <GL/glx.h>
#include <GL/glxext.h>

#include <cstring>
#include <string_view>

namespace pralune::platform {

std::optional<GlDriverFacts> current_gl_driver_facts() {
    const char* video = SDL_GetCurrentVideoDriver();
    if (video == nullptr || std::strcmp(video, "x11") != 0) return std::nullopt;
    Display* display = glXGetCurrentDisplay();
    GLXContext context = glXGetCurrentContext();
    if (display == nullptr || context == nullptr) return std::nullopt;
    int screen = 0;
    // Extensions are listed per screen, so the context's own screen is asked for.
    if (glXQueryContext(display, context, GLX_SCREEN, &screen) != Success) return std::nullopt;
    const char* extensions = glXQueryExtensionsString(display, screen);
    // Whole names only: one extension's name can begin another's.
    const std::string_view wanted = "GLX_MESA_query_renderer";
    bool listed = false;
    for (std::string_view rest = extensions ? extensions : ""; !rest.empty() && !listed;) {
        const std::size_t end = std::min(rest.find(' '), rest.size());
        listed = rest.substr(0, end) == wanted;
        // The last name has no space after it: with 5 characters left, end is 5, and removing 6
        // would overrun the view.
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    // This must precede the lookup, which may return a non-null pointer even for an unsupported
    // function.
    if (!listed) return std::nullopt;
    const auto query = reinterpret_cast<PFNGLXQUERYCURRENTRENDERERINTEGERMESAPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXQueryCurrentRendererIntegerMESA")));
    if (query == nullptr) return std::nullopt;
    unsigned int accelerated = 0;
    unsigned int unified = 0;
    // A failed query must not pass for a zero, which would read as a software renderer.
    if (!query(GLX_RENDERER_ACCELERATED_MESA, &accelerated) ||
        !query(GLX_RENDERER_UNIFIED_MEMORY_ARCHITECTURE_MESA, &unified)) {
        return std::nullopt;
    }
    return GlDriverFacts{accelerated != 0, unified != 0};
}

}  // namespace pralune::platform
