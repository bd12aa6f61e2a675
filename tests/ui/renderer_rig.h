#pragma once
// One window on the display of the test, its renderer and a GUI context with the renderer's
// back ends, with no shell around them.
#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <memory>
#include <optional>
#include <string>

#include "platform_window/gl_renderer.h"

namespace pralune::test {

using platform::GlRenderer;

// The default font drawn at `multiply` (its glyphs' brightness: the same layout, other pixels).
class RendererRig {
public:
    explicit RendererRig(int width = 400, int height = 300) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            failure_ = std::string("SDL_Init: ") + SDL_GetError();
            return;
        }
        GlRenderer::choose_context_attributes();
        window_ = SDL_CreateWindow("Picture test", 0, 0, width, height, SDL_WINDOW_OPENGL);
        other_ = SDL_CreateWindow("Other window", 500, 0, 100, 100, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window_ || !other_) {
            failure_ = std::string("SDL_CreateWindow: ") + SDL_GetError();
            return;
        }
        auto made = GlRenderer::create(window_);
        if (!made) {
            failure_ = made.error();
            return;
        }
        renderer_ = std::move(*made);
        // As the shell does: the main window's frames shown through GLX, a part where it can.
        if (const auto x = platform::X11State::of(window_)) {
            renderer_->present_with(platform::GlxPresent::for_window(*x, platform::x11_window_of(window_)));
        }
        gui_ = ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        set_font(1.0f);
        if (!ImGui_ImplSDL2_InitForOpenGL(window_, renderer_->main_context()) || !renderer_->init_gui_backend()) {
            failure_ = "the GUI back ends did not start";
        }
    }
    ~RendererRig() {
        if (gui_) {
            renderer_->shutdown_gui_backend();
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext(gui_);
        }
        renderer_.reset();
        if (other_) SDL_DestroyWindow(other_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }
    RendererRig(const RendererRig&) = delete;
    RendererRig& operator=(const RendererRig&) = delete;

    const std::string& failure() const { return failure_; }
    GlRenderer& renderer() { return *renderer_; }
    SDL_Window* window() const { return window_; }
    SDL_Window* other() const { return other_; }

    void set_font(float multiply) {
        ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        atlas.Clear();
        ImFontConfig config;
        config.RasterizerMultiply = multiply;
        atlas.AddFontDefault(&config);
        atlas.Build();
    }

    // A frame with a picture of `texture` at the same place and a line of text; in how many
    // areas the renderer drew it alone (nothing: whole).
    std::optional<std::size_t> frame(ImTextureID texture) {
        renderer_->make_main_current();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        ImDrawList* list = ImGui::GetBackgroundDrawList();
        list->AddImage(texture, ImVec2(20, 20), ImVec2(84, 84));
        list->AddText(ImVec2(20, 120), IM_COL32(255, 255, 255, 255), "Slide 3 / 12");
        ImGui::Render();
        renderer_->draw(window_, *ImGui::GetDrawData(), {27, 27, 27}, false);
        return renderer_->main_areas_drawn();
    }

private:
    std::string failure_;
    SDL_Window* window_ = nullptr;
    SDL_Window* other_ = nullptr;
    std::unique_ptr<GlRenderer> renderer_;
    ImGuiContext* gui_ = nullptr;
};

}  // namespace pralune::test
