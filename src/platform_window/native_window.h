#pragma once
// One native window of the shell with its own GUI context and its own GL context (the
// renderer's; all in one share group), and the begin and end of its GUI's frames. Switching
// one context between two drawables of different sizes costs a software renderer more than
// drawing both.
#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "platform_window/frame_schedule.h"
#include "platform_window/input_queue.h"
#include "platform_window/window_shell.h"
#include "platform_window/x11_state.h"

struct ImGuiContext;

namespace pralune::platform {

class GlRenderer;

struct NativeWindow {
    SDL_Window* window = nullptr;
    XWindowId x11 = 0;  // its X window; 0 on other video drivers
    SDL_GLContext gl = nullptr;
    ImGuiContext* gui = nullptr;
    InputQueue input;
    bool backends_ready = false;
    // Something happened to the window since its last drawn frame.
    bool touched = true;

    // Neither minimised nor hidden.
    bool shown() const { return (SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0; }
    // A GL context of the renderer's for the window; false when none could be made.
    bool open_gl(GlRenderer& renderer);
    // Its GUI context and the GUI's back ends; the GUI context is current afterwards.
    std::expected<void, std::string> open_gui(GlRenderer& renderer);
    // The GUI's frame begun with the window's GUI context current and any GL context of the
    // renderer's: the window's own is made current when its frame is drawn (GlRenderer::draw),
    // which a frame put straight into the window never needs. False when pointer events are
    // left for the next frames.
    bool begin_frame();
    // The frame's GUI laid out (ImGui::Render) and drawn and presented (GlRenderer::draw).
    std::optional<Screenshot> end_frame(GlRenderer& renderer, std::array<std::uint8_t, 3> background, bool capture,
                                        DrawSplit* split = nullptr,
                                        const std::optional<AreaBounds>& only = std::nullopt);
    // A frame whose GUI was laid out already drawn and presented, with the window's GUI context
    // current: other windows may be drawn in between.
    std::optional<Screenshot> draw_laid_out(GlRenderer& renderer, std::array<std::uint8_t, 3> background, bool capture,
                                            DrawSplit* split = nullptr,
                                            const std::optional<AreaBounds>& only = std::nullopt);
    // Its GL context is current afterwards, where it has one.
    void destroy_gui(GlRenderer* renderer);
    // GUI, GL context and window gone. The main context is current again afterwards: the
    // textures the window's drawing held are freed after this, and GL calls need a context of
    // the share group.
    void close(GlRenderer& renderer);
};

}  // namespace pralune::platform
