#pragma once
#include <SDL.h>

#include "platform/keys.h"

namespace pralune::platform {

// The logical key of an SDL key code (which follows the keyboard layout); Key::None when
// the shell has no name for it.
Key key_from_sdl(SDL_Keycode code);

}  // namespace pralune::platform
