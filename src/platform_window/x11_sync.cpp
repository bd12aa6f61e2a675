#include "platform_window/x11_sync.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace pralune::platform {

void wait_for_window_system(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XSync(info.info.x11.display, False);
}

}  // namespace pralune::platform
