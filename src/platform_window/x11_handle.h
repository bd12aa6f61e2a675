#pragma once
// The X11 display and window behind an SDL window.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <optional>

namespace pralune::platform {

struct X11Handle {
    Display* display = nullptr;
    Window window = 0;
};

// Nothing for a null window or one of another video driver.
inline std::optional<X11Handle> x11_handle(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    return X11Handle{info.info.x11.display, info.info.x11.window};
}

}  // namespace pralune::platform
