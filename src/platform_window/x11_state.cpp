/*
 * Turns an SDL window into the connection, screen, root window and atoms that the program needs to
 * speak X. Both public functions go through one lookup, which asks SDL for the window's native
 * record and gives nothing for a null window or another video driver.
 */
#include "platform_window/x11_state.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace pralune::platform {

namespace {

std::optional<SDL_SysWMinfo> x11_info(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads this version to know which record layout the caller was built with, so it must be
    // filled in before the call.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    return info;
}

}  // namespace

std::optional<X11State> X11State::of(SDL_Window* window) {
    const auto info = x11_info(window);
    if (!info) return std::nullopt;
    Display* display = info->info.x11.display;
    X11State x;
    x.display = display;
    x.screen = DefaultScreen(display);
    x.root = RootWindow(display, x.screen);
    int error_base = 0;
    // Event numbers are never negative, so -1 cannot be taken for a real base.
    if (!XRRQueryExtension(display, &x.randr_base, &error_base)) x.randr_base = -1;
    // False has the server create an atom it does not know yet, so these names work before any
    // window manager has used them.
    const auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
    x.atoms.wm_state = atom("_NET_WM_STATE");
    x.atoms.wm_state_fullscreen = atom("_NET_WM_STATE_FULLSCREEN");
    x.atoms.wm_check = atom("_NET_SUPPORTING_WM_CHECK");
    x.atoms.active_window = atom("_NET_ACTIVE_WINDOW");
    x.atoms.wm_pid = atom("_NET_WM_PID");
    x.atoms.user_time = atom("_NET_WM_USER_TIME");
    return x;
}

XWindowId x11_window_of(SDL_Window* window) {
    const auto info = x11_info(window);
    return info ? info->info.x11.window : 0;
}

}  // namespace pralune::platform
