#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace pralune::platform {

void show_error_box(const std::string& caption, const std::string& text) {
    // Tests and headless helper processes must never block on a box nobody can close.
    const char* headless = std::getenv("PRALUNE_NO_MESSAGE_BOX");
    if (headless == nullptr || *headless == '\0') {
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr) == 0) {
            return;
        }
    }
    std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

}  // namespace pralune::platform
