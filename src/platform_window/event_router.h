#pragma once
// SDL's events to the window they are for, by window id: its GUI context and its input queue.
// The window system's changes of a window (exposed, resized, shown again) are one signal to
// the renderer: that window's picture is lost.
#include <SDL.h>

#include <functional>
#include <optional>

#include "platform/keys.h"
#include "platform_window/native_window.h"

namespace pralune::platform {

// What the shell learns of an event beyond the window it went to.
struct RoutedEvent {
    NativeWindow* window = nullptr;  // the window it went to; nothing for a quit
    bool main_moved = false;         // the main window was moved, resized or shown
    std::optional<Key> key;          // a press handed to the window
    bool motion = false;             // a pointer motion handed to the window
};

// `other` finds a window besides the main one by its SDL id (nothing: none); an event of no
// window or of one not known goes to the main window. A quit asks the main window to close.
RoutedEvent route_event(const SDL_Event& e, NativeWindow& main, const std::function<NativeWindow*(Uint32)>& other,
                        GlRenderer* renderer);

}  // namespace pralune::platform
