// The audience window's pixels are the same whether its opaque pictures are copied into the
// frame, put straight into the window by the X server or drawn as textured quads by the GUI's
// renderer: for a page, a page with pen strokes, the laser, black, white and the logo, and for
// pictures cut by a clip rectangle, small or scaled.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform_window/opaque_image.h"
#include "renderer_rig.h"
#include "support/scoped_env.h"
#include "ui/audience_window.h"
#include "ui/colors.h"
#include "window_rig.h"

// After every other header: Xlib's macros (None, Bool, Status) would break them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

struct ViewCase {
    const char* name;
    std::function<void(ui::AudienceView&)> set;
    bool copies;  // the picture is copied where copies are on
    bool put;     // and put straight into a window where the X server takes shared pictures
};

std::vector<ViewCase> view_cases() {
    const std::vector<PenStroke> strokes = {PenStroke{{{0.1f, 0.2f}, {0.4f, 0.25f}, {0.45f, 0.6f}}}};
    const std::vector<SlidePoint> live = {{0.6f, 0.8f}, {0.9f, 0.7f}};
    return {
        {"page", [](ui::AudienceView&) {}, true, true},
        {"page with pen strokes", [=](ui::AudienceView& v) { v.strokes = strokes; v.current_stroke = live; }, true, false},
        {"laser", [](ui::AudienceView& v) { v.laser = SlidePoint{0.5f, 0.5f}; }, true, false},
        {"laser at the page's edge", [](ui::AudienceView& v) { v.laser = SlidePoint{0.0f, 1.0f}; }, true, false},
        {"black", [](ui::AudienceView& v) { v.black = true; }, false, false},
        {"white", [](ui::AudienceView& v) { v.white = true; }, false, false},
        {"logo", [](ui::AudienceView& v) { v.logo = true; }, false, false},
    };
}

// The renderer's window on a display of its own, the room's size.
class AudiencePixels : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display_.ready()) GTEST_SKIP() << "Xvfb is not available";
        on_display_.emplace("DISPLAY", display_.name().c_str());
        glx_.emplace("SDL_VIDEO_X11_FORCE_EGL", "0");
        rig_.emplace(WIDTH, HEIGHT);
        ASSERT_EQ(rig_->failure(), "");
        x_ = platform::X11State::of(rig_->window());
        ASSERT_TRUE(x_);
        shared_ = platform::ShmDisplay::of(*x_);
    }

    PrivateDisplay display_;
    std::optional<ScopedEnv> on_display_, glx_;
    std::optional<RendererRig> rig_;
    std::optional<platform::X11State> x_;
    platform::ShmDisplay shared_;  // where the X server takes shared pictures
};

TEST_F(AudiencePixels, CopiedPicturesShowTheSamePixelsAsDrawnOnes) {
    RendererRig& rig = *rig_;

    const std::vector<ViewCase> cases = view_cases();
    // Each case drawn the GUI renderer's way, then copied; the textures made anew for each.
    for (const ViewCase& c : cases) {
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


// A window's pixels as the X server shows them.
platform::Screenshot on_screen(Display* display, Window window, int width, int height) {
    XSync(display, False);
    platform::Screenshot shot;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return shot;
    shot.width = static_cast<std::uint32_t>(width);
    shot.height = static_cast<std::uint32_t>(height);
    shot.rgba.reserve(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            shot.rgba.insert(shot.rgba.end(), {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p), 255});
        }
    }
    XDestroyImage(image);
    return shot;
}

// The room's window as the X server shows it, where pictures are shared with the server: a page
// alone put straight into the window, the rest drawn by GL from textures filled when first
// drawn, each the pixels the GUI renderer's quads give. Frames alternate between the two ways
// and between two pages, so that a page put again after a GL frame, or after another page,
// shows too.
TEST_F(AudiencePixels, PicturesPutIntoTheWindowShowTheSamePixelsOnTheScreen) {
    if (!shared_.usable()) GTEST_SKIP() << "the X server takes no shared pictures";
    RendererRig& rig = *rig_;
    GlRenderer& renderer = rig.renderer();
    const platform::X11State* x = &*x_;
    const platform::ShmDisplay shared = shared_;

    // What the GUI renderer's quads give, on the main window, read back.
    const auto view_of = [&](const ViewCase& c, const platform::TextureHandle& page, const platform::TextureHandle& logo) {
        ui::AudienceView view;
        view.page_texture = page;
        view.logo_texture = logo;
        c.set(view);
        return view;
    };
    const auto fill_of = [](const ui::AudienceView& v) {
        const ui::Rgba fill = ui::audience_fill(v);
        return std::array<std::uint8_t, 3>{fill.r, fill.g, fill.b};
    };
    const auto pages = [&](int seed_shift) {
        auto rgba = busy_picture(PAGE_WIDTH, PAGE_HEIGHT);
        for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i + 1] = std::uint8_t(rgba[i + 1] + seed_shift);
        return rgba;
    };
    const std::vector<ViewCase> cases = view_cases();
    renderer.copy_opaque_pictures(false);
    std::vector<platform::Screenshot> expected[2];
    for (int page = 0; page < 2; ++page) {
        const auto texture = renderer.make_texture("page", PAGE_WIDTH, PAGE_HEIGHT, pages(page * 77),
                                                   platform::TextureScaling::OneToOne);
        const auto logo = renderer.make_texture("logo", 300, 300, busy_picture(300, 300), platform::TextureScaling::Mipmapped);
        for (const ViewCase& c : cases) {
            const ui::AudienceView view = view_of(c, texture, logo);
            platform::WindowInput input;
            expected[page].push_back(draw_frame(rig, fill_of(view), [&] { ui::audience_viewport_ui(view, input); }).shot);
        }
    }

    // The room's window over the main one, its pictures shared.
    renderer.copy_opaque_pictures(true);
    renderer.share_pictures_with(shared);
    SDL_Window* room = SDL_CreateWindow("Room", 0, 0, WIDTH, HEIGHT, SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
    ASSERT_NE(room, nullptr);
    auto gl = renderer.make_window_context(room);
    ASSERT_TRUE(gl) << gl.error();
    const Window room_x = platform::x11_window_of(room);
    for (XWindowAttributes a{}; XGetWindowAttributes(x->display, room_x, &a) && a.map_state != IsViewable;) {
        XSync(x->display, False);
        SDL_PumpEvents();
    }
    platform::TextureHandle textures[2];
    for (int page = 0; page < 2; ++page) {
        textures[page] = renderer.make_texture("page", PAGE_WIDTH, PAGE_HEIGHT, pages(page * 77),
                                               platform::TextureScaling::OneToOne);
    }
    const auto logo = renderer.make_texture("logo", 300, 300, busy_picture(300, 300), platform::TextureScaling::Mipmapped);
    // Page 0 put, page 0 drawn with strokes, page 1 put, page 0 put again, ...
    for (const int page : {0, 1, 0}) {
        for (const ViewCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", page " + std::to_string(page));
            const ui::AudienceView view = view_of(c, textures[page], logo);
            platform::WindowInput input;
            renderer.make_current(room, *gl);
            // A magenta frame first leaves visible whatever the frame does not draw.
            for (const bool magenta : {true, false}) {
                ImGui_ImplOpenGL3_NewFrame();
                ImGui_ImplSDL2_NewFrame();
                ImGui::NewFrame();
                if (!magenta) ui::audience_viewport_ui(view, input);
                ImGui::Render();
                renderer.draw(room, *ImGui::GetDrawData(), magenta ? std::array<std::uint8_t, 3>{255, 0, 255} : fill_of(view),
                              false);
            }
            EXPECT_EQ(renderer.put_directly(), c.put);
            renderer.finished(room);
            const platform::Screenshot seen = on_screen(x->display, room_x, WIDTH, HEIGHT);
            ASSERT_EQ(seen.width, static_cast<std::uint32_t>(WIDTH));
            EXPECT_EQ(pixels_apart(expected[page][std::size_t(&c - cases.data())], seen), 0u);
        }
    }
    renderer.delete_window_context(room, *gl);
    SDL_DestroyWindow(room);
}

// The desk's areas, where the main window's frame is drawn and shown in the areas that changed:
// an area that shows a slide alone is put from its shared picture, one with something drawn
// over the slide is copied from the frame, and the window shows what the frame drew, as a
// frame drawn whole and read back gives it.
TEST_F(AudiencePixels, TheDeskAreasPutFromSharedPicturesShowTheFramesPixels) {
    if (!shared_.usable()) GTEST_SKIP() << "the X server takes no shared pictures";
    RendererRig& rig = *rig_;
    GlRenderer& renderer = rig.renderer();
    const platform::X11State* x = &*x_;
    const platform::ShmDisplay shared = shared_;
    renderer.copy_opaque_pictures(true);
    renderer.share_pictures_with(shared);
    constexpr int SLIDE_WIDTH = 572, SLIDE_HEIGHT = 364;
    auto second = busy_picture(SLIDE_WIDTH, SLIDE_HEIGHT);
    for (std::size_t i = 0; i < second.size(); i += 4) second[i] = std::uint8_t(255 - second[i]);
    const platform::TextureHandle slides[2] = {
        renderer.make_texture("slide", SLIDE_WIDTH, SLIDE_HEIGHT, busy_picture(SLIDE_WIDTH, SLIDE_HEIGHT),
                              platform::TextureScaling::OneToOne),
        renderer.make_texture("slide", SLIDE_WIDTH, SLIDE_HEIGHT, std::move(second), platform::TextureScaling::OneToOne)};
    const Window window = platform::x11_window_of(rig.window());
    const auto frame = [&](int slide, int number, bool marked, bool capture) {
        renderer.make_main_current();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(WIDTH, HEIGHT));
        ImGui::Begin("desk", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::SetCursorScreenPos(ImVec2(40, 60));
        platform::opaque_image(*slides[slide], ImVec2(SLIDE_WIDTH, SLIDE_HEIGHT), true);
        ImGui::SetCursorScreenPos(ImVec2(40, 500));
        ImGui::Text("Slide %d / 12", number);
        if (marked) ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(200, 200), ImVec2(230, 230), IM_COL32(255, 0, 0, 255));
        ImGui::End();
        ImGui::Render();
        return renderer.draw(rig.window(), *ImGui::GetDrawData(), {27, 27, 27}, capture);
    };
    struct Step {
        const char* name;
        int slide;
        bool marked;
        std::size_t put;  // areas put from a shared picture
    };
    const std::vector<Step> steps = {
        {"the next slide", 1, false, 1},
        {"a mark over it", 1, true, 0},
        {"the slide before, the mark gone", 0, false, 1},
        {"the next slide again", 1, false, 1},
    };
    frame(0, 1, false, false);  // the whole window, once
    int number = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        frame(step.slide, ++number, step.marked, false);
        EXPECT_EQ(renderer.main_areas_drawn().value_or(0) > 0, true);
        EXPECT_EQ(renderer.main_areas_put(), step.put);
        renderer.finished(rig.window());
        const platform::Screenshot seen = on_screen(x->display, window, WIDTH, HEIGHT);
        // The same frame drawn whole and read back.
        const auto drawn = frame(step.slide, number, step.marked, true);
        ASSERT_TRUE(drawn);
        EXPECT_EQ(pixels_apart(*drawn, seen), 0u);
    }
}

}  // namespace
}  // namespace pralune::test
