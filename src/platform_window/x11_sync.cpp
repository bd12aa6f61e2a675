/*
 * Makes a round trip to the X server; False keeps events already queued.
 */
#include "platform_window/x11_sync.h"

#include "platform_window/x11_handle.h"

namespace pralune::platform {

void wait_for_window_system(SDL_Window* window) {
    if (const auto x = x11_handle(window)) XSync(x->display, False);
}

}  // namespace pralune::platform
