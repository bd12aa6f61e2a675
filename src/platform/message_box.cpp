#include "platform/message_box.h"

#include <cstdint>
#include <cstdio>

#include "platform/dynamic_library.h"
#include "platform/environment.h"

namespace pralune::platform {
namespace {

bool is_set(const char* name) {
    const auto value = read_process_env(name);
    return value && !value->empty();
}

// SDL is loaded only when a box must be shown: the command-line modes (one per playlist
// thumbnail) would otherwise pay for loading its whole dependency tree on every start.
using ShowSimpleMessageBox = int (*)(std::uint32_t flags, const char* title, const char* message, void* window);
constexpr std::uint32_t kErrorBoxFlag = 0x10;  // SDL_MESSAGEBOX_ERROR

bool show_sdl_box(const std::string& caption, const std::string& text) {
    if (!standard_search_skips_current_folder()) return false;
    auto sdl = DynamicLibrary::open("libSDL2-2.0.so.0");
    if (!sdl) return false;
    auto show = sdl->symbol("SDL_ShowSimpleMessageBox");
    if (!show) return false;
    return reinterpret_cast<ShowSimpleMessageBox>(*show)(kErrorBoxFlag, caption.c_str(), text.c_str(), nullptr) == 0;
}

}  // namespace

void show_error_box(const std::string& caption, const std::string& text) {
    // Always on standard error first: a display that is named but cannot be reached makes
    // SDL hand the box to a dialog program that shows nothing and still reports success.
    std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    // Tests and headless helper processes must never block on a box nobody can close.
    if (is_set("PRALUNE_NO_MESSAGE_BOX")) return;
    if (is_set("DISPLAY") || is_set("WAYLAND_DISPLAY")) (void)show_sdl_box(caption, text);
}

}  // namespace pralune::platform
