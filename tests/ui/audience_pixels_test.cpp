// The audience window's pixels are the same whether its opaque pictures are copied into the
// frame or drawn as textured quads by the GUI's renderer: for a page, a page with pen strokes,
// the laser, black, white and the logo, and for pictures cut by a clip rectangle, small or
// scaled.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform_window/opaque_image.h"
#include "renderer_rig.h"
#include "support/scoped_env.h"
#include "ui/audience_window.h"
#include "ui/colors.h"
#include "window_rig.h"

namespace pralune::test {
namespace {

constexpr int WIDTH = 1280, HEIGHT = 1024;
// The page fills the area inside the margin: the App renders it at the size it is drawn.
constexpr int PAGE_WIDTH = WIDTH - 16, PAGE_HEIGHT = HEIGHT - 16;

// Every pixel its own: a copy shifted by one pixel or one row, or with two channels swapped,
// shows.
std::vector<std::uint8_t> busy_picture(int width, int height) {
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        seed = seed * 1664525u + 1013904223u;
        rgba[i] = static_cast<std::uint8_t>(seed >> 24);
        rgba[i + 1] = static_cast<std::uint8_t>(seed >> 16);
        rgba[i + 2] = static_cast<std::uint8_t>((i / 4) % 251);
        rgba[i + 3] = 255;
    }
    return rgba;
}

struct Drawn {
    platform::Screenshot shot;
    std::size_t copies = 0;
};

// One frame of `draw` on the rig's window, cleared to `background`, read back. A magenta frame
// before it leaves in the window whatever the frame does not draw.
Drawn draw_frame(RendererRig& rig, std::array<std::uint8_t, 3> background, const std::function<void()>& draw) {
    rig.renderer().make_main_current();
    std::optional<platform::Screenshot> shot;
    for (const bool magenta : {true, false}) {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        if (!magenta) draw();
        ImGui::Render();
        shot = rig.renderer().draw(rig.window(), *ImGui::GetDrawData(), magenta ? std::array<std::uint8_t, 3>{255, 0, 255} : background,
                                   !magenta);
    }
    return {shot ? std::move(*shot) : platform::Screenshot{}, rig.renderer().opaque_copies_drawn()};
}

std::size_t pixels_apart(const platform::Screenshot& a, const platform::Screenshot& b) {
    if (a.rgba.size() != b.rgba.size()) return SIZE_MAX;
    std::size_t apart = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
        apart += a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2];
    }
    return apart;
}

TEST(AudiencePixels, CopiedPicturesShowTheSamePixelsAsDrawnOnes) {
    PrivateDisplay display;
    if (!display.ready()) GTEST_SKIP() << "Xvfb is not available";
    ScopedEnv on_display("DISPLAY", display.name().c_str());
    ScopedEnv glx("SDL_VIDEO_X11_FORCE_EGL", "0");
    RendererRig rig(WIDTH, HEIGHT);
    ASSERT_EQ(rig.failure(), "");

    const std::vector<PenStroke> strokes = {PenStroke{{{0.1f, 0.2f}, {0.4f, 0.25f}, {0.45f, 0.6f}}}};
    const std::vector<SlidePoint> live = {{0.6f, 0.8f}, {0.9f, 0.7f}};
    struct Case {
        const char* name;
        std::function<void(ui::AudienceView&)> set;
        bool copies;  // the picture is copied where copies are on
    };
    const std::vector<Case> cases = {
        {"page", [](ui::AudienceView&) {}, true},
        {"page with pen strokes", [&](ui::AudienceView& v) { v.strokes = strokes; v.current_stroke = live; }, true},
        {"laser", [](ui::AudienceView& v) { v.laser = SlidePoint{0.5f, 0.5f}; }, true},
        {"laser at the page's edge", [](ui::AudienceView& v) { v.laser = SlidePoint{0.0f, 1.0f}; }, true},
        {"black", [](ui::AudienceView& v) { v.black = true; }, false},
        {"white", [](ui::AudienceView& v) { v.white = true; }, false},
        {"logo", [](ui::AudienceView& v) { v.logo = true; }, false},
    };
    // Each case drawn the GUI renderer's way, then copied; the textures made anew for each.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Drawn> drawn;
        for (const bool copy : {false, true}) {
            rig.renderer().copy_opaque_pictures(copy);
            ui::AudienceView view;
            view.page_texture = rig.renderer().make_texture("page", PAGE_WIDTH, PAGE_HEIGHT,
                                                            busy_picture(PAGE_WIDTH, PAGE_HEIGHT),
                                                            platform::TextureScaling::OneToOne);
            view.logo_texture = rig.renderer().make_texture("logo", 300, 300, busy_picture(300, 300),
                                                            platform::TextureScaling::Mipmapped);
            c.set(view);
            const ui::Rgba fill = ui::audience_fill(view);
            platform::WindowInput input;
            drawn.push_back(draw_frame(rig, {fill.r, fill.g, fill.b}, [&] { ui::audience_viewport_ui(view, input); }));
        }
        ASSERT_EQ(drawn[0].shot.width, static_cast<std::uint32_t>(WIDTH));
        EXPECT_EQ(drawn[0].copies, 0u);
        EXPECT_EQ(drawn[1].copies > 0, c.copies);
        EXPECT_EQ(pixels_apart(drawn[0].shot, drawn[1].shot), 0u);
    }

    // Other pictures: one at its size that a clip rectangle cuts, a small one at its size (the
    // desk's slides, drawn as quads from the same storage) and one a pixel off its size.
    struct Picture {
        const char* name;
        int width, height, size_off;
        bool copies;
    };
    const std::vector<Picture> pictures = {
        {"cut by a clip rectangle", 1200, 1000, 0, true},
        {"small, at its size", 572, 323, 0, false},
        {"one pixel larger than its texture", 640, 480, 1, false},
    };
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.name);
        std::vector<Drawn> drawn;
        for (const bool copy : {false, true}) {
            rig.renderer().copy_opaque_pictures(copy);
            // A picture made to be drawn at its size is kept in the window's order where copies
            // are on; drawn larger, a software renderer samples it with another rounding.
            const auto scaling = p.size_off ? platform::TextureScaling::Mipmapped : platform::TextureScaling::OneToOne;
            const auto picture =
                rig.renderer().make_texture("picture", p.width, p.height, busy_picture(p.width, p.height), scaling);
            drawn.push_back(draw_frame(rig, {27, 27, 27}, [&] {
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::SetNextWindowSize(ImVec2(WIDTH, HEIGHT));
                ImGui::Begin("cut", nullptr, ImGuiWindowFlags_NoDecoration);
                ImGui::PushClipRect(ImVec2(10.5f, 9), ImVec2(1190, 981.7f), true);
                ImGui::SetCursorScreenPos(ImVec2(7, 11));
                platform::opaque_image(*picture, ImVec2(float(p.width + p.size_off), float(p.height + p.size_off)), true);
                ImGui::PopClipRect();
                ImGui::End();
            }));
        }
        EXPECT_EQ(drawn[1].copies > 0, p.copies);
        EXPECT_EQ(pixels_apart(drawn[0].shot, drawn[1].shot), 0u);
    }
}

}  // namespace
}  // namespace pralune::test
