#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace pralune::platform {
namespace {

bool is_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

void show_error_box(const std::string& caption, const std::string& text) {
    // Tests and headless helper processes must never block on a box nobody can close.
    const char* headless = std::getenv("PRALUNE_NO_MESSAGE_BOX");
    // Without a display SDL may hand the box to a dialog program that cannot show it and
    // still report success, losing the text; go straight to standard error then.
    if ((headless == nullptr || *headless == '\0') && (is_set("DISPLAY") || is_set("WAYLAND_DISPLAY"))) {
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr) == 0) {
            return;
        }
    }
    std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

}  // namespace pralune::platform
