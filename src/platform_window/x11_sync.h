#pragma once
// Waiting for the X server (measurements only).
#include <SDL.h>

namespace pralune::platform {

// Returns once the X server has handled every request of the window's connection, such as
// the picture a swap sent it. Does nothing on other video drivers.
void wait_for_window_system(SDL_Window* window);

}  // namespace pralune::platform
