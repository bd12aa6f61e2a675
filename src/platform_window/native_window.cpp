/*
 * Opens, draws and closes one window with its own GUI and GL context. open_gl comes before
 * open_gui, which hands that context to the GUI's SDL back end. Each frame then runs from
 * begin_frame to end_frame, which lays out and draws; a caller that has laid out already uses
 * draw_laid_out instead. The GUI calls work on the library's current context, so each path has to
 * make the window's own current first.
 */
#include "platform_window/native_window.h"

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <cfloat>

#include "platform_window/gl_renderer.h"

namespace pralune::platform {

bool NativeWindow::open_gl(GlRenderer& renderer) {
    auto made = renderer.make_window_context(window);
    if (made) gl = *made;
    return made.has_value();
}

std::expected<void, std::string> NativeWindow::open_gui(GlRenderer& renderer) {
    gui = ImGui::CreateContext();
    ImGui::SetCurrentContext(gui);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of the GUI is ever written to disk
    io.LogFilename = nullptr;
    renderer.make_current(window, gl);
    if (!ImGui_ImplSDL2_InitForOpenGL(window, gl)) {
        return std::unexpected(std::string("ImGui_ImplSDL2_InitForOpenGL failed"));
    }
    if (!renderer.init_gui_backend()) {
        // The SDL back end is already up here and is taken down again, because destroy_gui shuts
        // down back ends only once backends_ready is set.
        ImGui_ImplSDL2_Shutdown();
        return std::unexpected(std::string("ImGui_ImplOpenGL3_Init failed"));
    }
    backends_ready = true;
    return {};
}

bool NativeWindow::begin_frame() {
    ImGui::SetCurrentContext(gui);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    const bool all_taken = input.take_pointer_frame();
    const PointerState& pointer = input.pointer_state();
    ImGuiIO& io = ImGui::GetIO();
    // The SDL back end has just written its own reading of the mouse. The queue's state replaces
    // it here, after that and before ImGui::NewFrame, which works out clicks and drags from these
    // fields.
    for (std::size_t b = 0; b < pointer.buttons.size(); ++b) io.MouseDown[b] = pointer.buttons[b];
    // A held button keeps the position valid outside the window, so a drag goes on there.
    if (pointer.at && (pointer.inside || pointer.any_held())) {
        io.MousePos = ImVec2(pointer.at->x, pointer.at->y);
    } else if (pointer.at) {
        // This position is the GUI's sign for no mouse; nothing is hovered then.
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    }
    ImGui::NewFrame();
    return all_taken;
}

std::optional<Screenshot> NativeWindow::end_frame(GlRenderer& renderer, std::array<std::uint8_t, 3> background,
                                                  bool capture, DrawSplit* split,
                                                  const std::optional<AreaBounds>& only) {
    ImGui::Render();
    if (split) split->laid_out = std::chrono::steady_clock::now();
    return draw_laid_out(renderer, background, capture, split, only);
}

std::optional<Screenshot> NativeWindow::draw_laid_out(GlRenderer& renderer, std::array<std::uint8_t, 3> background,
                                                      bool capture, DrawSplit* split,
                                                      const std::optional<AreaBounds>& only) {
    // The draw data belongs to the current GUI context and holds only until that context's next
    // NewFrame.
    return renderer.draw(window, *ImGui::GetDrawData(), background, capture, split, only);
}

void NativeWindow::destroy_gui(GlRenderer* renderer) {
    if (!gui) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(gui);
    if (backends_ready && renderer) {
        // The GL back end frees its objects in the current context, so the window's own comes
        // first.
        renderer->make_current(window, gl);
        renderer->shutdown_gui_backend();
        ImGui_ImplSDL2_Shutdown();
    }
    ImGui::DestroyContext(gui);
    // When the window's own context was current it is gone now, and restoring it would leave a
    // dangling pointer.
    ImGui::SetCurrentContext(previous == gui ? nullptr : previous);
    gui = nullptr;
    backends_ready = false;
}

void NativeWindow::close(GlRenderer& renderer) {
    // The GUI goes first, while its back ends still have the window and the GL context they were
    // set up with.
    destroy_gui(&renderer);
    if (gl) {
        renderer.delete_window_context(window, gl);
    } else {
        renderer.make_main_current();
    }
    gl = nullptr;
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
}

}  // namespace pralune::platform
