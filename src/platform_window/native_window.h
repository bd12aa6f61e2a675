#pragma once
// One native window of the shell with its own GUI context and its own GL context (the
// renderer's; all in one share group). Switching one context between two drawables of
// different sizes costs a software renderer more than drawing both.
#include <SDL.h>

#include "platform_window/input_queue.h"

struct ImGuiContext;

namespace pralune::platform {

class GlRenderer;

struct NativeWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    ImGuiContext* gui = nullptr;
    InputQueue input;
    bool backends_ready = false;
    // Something happened to the window since its last drawn frame.
    bool touched = true;

    // Its GL context is current afterwards, where it has one.
    void destroy_gui(GlRenderer* renderer);
};

}  // namespace pralune::platform
