// The renderer knows by itself when the main window's picture is stale, with no word from the
// shell: a texture name handed out again for another picture, the font atlas made again, and
// the window system's change of the window each make the next frame drawn where it changed,
// never skipped as unchanged. A frame that changed nothing is drawn nowhere.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <GL/gl.h>

#include "platform_window/gl_renderer.h"
#include "renderer_rig.h"
#include "support/scoped_env.h"
#include "window_rig.h"

namespace pralune::test {
namespace {

using platform::GlRenderer;
using platform::TextureHandle;

std::vector<std::uint8_t> filled(std::uint32_t side, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> rgba(std::size_t(side) * side * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = 255;
    }
    return rgba;
}

constexpr std::optional<std::size_t> NOWHERE = std::size_t{0};

TEST(PictureValidity, ANameHandedOutAgainHoldsANewPictureAndOnlyLiveNamesAreKept) {
    platform::TextureGenerations book;
    const auto blue = book.fresh(7);
    EXPECT_EQ(book.of(7), blue);
    book.forget(7);
    EXPECT_EQ(book.live(), 0u);
    // The same name, another picture: by the renderer's own upload or the GUI back end's.
    const auto red = book.of(7);
    EXPECT_NE(red, blue) << "a name handed out again kept the deleted picture's generation";
    EXPECT_EQ(book.of(7), red);
    book.forget(7);
    EXPECT_NE(book.fresh(7), red);
    EXPECT_EQ(book.live(), 1u);
}

TEST(PictureValidity, TheRendererKnowsByItselfWhenThePictureIsStale) {
    PrivateDisplay display;
    if (!display.ready()) GTEST_SKIP() << "Xvfb is not available";
    ScopedEnv on_display("DISPLAY", display.name().c_str());
    ScopedEnv glx("SDL_VIDEO_X11_FORCE_EGL", "0");
    RendererRig rig;
    ASSERT_EQ(rig.failure(), "");
    if (!rig.renderer().can_present_part()) GTEST_SKIP() << "this GLX cannot show a part: every frame is drawn whole";

    TextureHandle blue = rig.renderer().make_texture("blue", 64, 64, filled(64, 0, 0, 255),
                                                     platform::TextureScaling::OneToOne);
    rig.frame(blue->gui_id());
    ASSERT_EQ(rig.frame(blue->gui_id()), NOWHERE) << "an unchanged frame was drawn";

    // The blue picture freed, and a red one made under the same name outside the renderer's
    // textures, as the GUI back end makes its font texture. Drivers hand freed names out again
    // (Mesa 22 does not, so the name is bound here, which makes a texture of it).
    const auto red = static_cast<GLuint>(blue->id());
    blue.reset();
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindTexture(GL_TEXTURE_2D, red);
    if (glGetError() != GL_NO_ERROR) GTEST_SKIP() << "this context makes no texture of a name it did not hand out";
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    const auto red_pixels = filled(64, 255, 0, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, red_pixels.data());
    const auto red_id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(red));
    EXPECT_NE(rig.frame(red_id), NOWHERE) << "a texture name handed out again was taken for the picture it held";
    EXPECT_EQ(rig.frame(red_id), NOWHERE);

    // The font atlas made again with other glyph pixels in the same places.
    rig.set_font(3.0f);
    rig.renderer().remake_font_texture();
    EXPECT_NE(rig.frame(red_id), NOWHERE) << "the font atlas made again was taken for the old one";
    EXPECT_EQ(rig.frame(red_id), NOWHERE);

    // The window system changed the window (an expose): drawn whole; another window's change
    // leaves the main window's picture known.
    rig.renderer().window_changed(rig.other());
    EXPECT_EQ(rig.frame(red_id), NOWHERE) << "another window's change took the main window's picture";
    rig.renderer().window_changed(rig.window());
    EXPECT_EQ(rig.frame(red_id), std::nullopt) << "the frame after an expose was not drawn whole";
    glDeleteTextures(1, &red);
}

}  // namespace
}  // namespace pralune::test
