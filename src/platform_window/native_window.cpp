#include "platform_window/native_window.h"

#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

#include "platform_window/gl_renderer.h"

namespace pralune::platform {

void NativeWindow::destroy_gui(GlRenderer* renderer) {
    if (!gui) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(gui);
    if (backends_ready && renderer) {
        renderer->make_current(window, gl);
        renderer->shutdown_gui_backend();
        ImGui_ImplSDL2_Shutdown();
    }
    ImGui::DestroyContext(gui);
    ImGui::SetCurrentContext(previous == gui ? nullptr : previous);
    gui = nullptr;
    backends_ready = false;
}

}  // namespace pralune::platform
