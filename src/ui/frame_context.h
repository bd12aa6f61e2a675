#pragma once
#include <chrono>

#include "platform_window/window_shell.h"

namespace pralune::ui {

// What the panels of one frame may reach besides the App: the shell's port (textures,
// repaints, viewport commands), the window's input and the frame's time.
struct FrameContext {
    platform::FramePort& port;
    const platform::WindowInput& input;
    std::chrono::steady_clock::time_point now;
};

}  // namespace pralune::ui
