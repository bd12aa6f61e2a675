#pragma once
// The shell's OpenGL renderer: one GL context per native window, all in one share group (one
// set of textures, samplers and programs); which of them is current; textures; drawing a
// frame's GUI, reading it back and presenting it.
//
// Every change of the current context goes through here, so that a GL call always finds a
// context of the share group: after a window's context is deleted the main one is current.
#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform_window/frame_damage.h"
#include "platform_window/frame_schedule.h"
#include "platform_window/glx_present.h"
#include "platform_window/opaque_copy.h"
#include "platform_window/shm_picture.h"
#include "platform_window/texture_generations.h"
#include "platform_window/window_shell.h"

struct ImDrawData;

namespace pralune::platform {

class GlRenderer {
public:
    using Clock = std::chrono::steady_clock;
    // The shading language of the contexts made here, for the GUI's GL back end.
    static constexpr const char* GLSL_VERSION = "#version 130";

    // Before the first window is made: SDL chooses a window's pixel format by these.
    static void choose_context_attributes();
    // Makes the main window's context and leaves it current. Destroy the renderer before the
    // main window.
    static std::expected<std::unique_ptr<GlRenderer>, std::string> create(SDL_Window* main_window);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    const GpuInfo& gpu() const { return gpu_; }
    SDL_GLContext main_context() const { return main_gl_; }

    // A context for another window, sharing the main one's objects; current afterwards. Its
    // swaps do not wait for the vertical blank until sync_swaps_of names it.
    std::expected<SDL_GLContext, std::string> make_window_context(SDL_Window* window);
    // Deletes a window's context; the main context is current afterwards, since textures
    // freed after this need a context of the share group.
    void delete_window_context(SDL_Window* window, SDL_GLContext gl);
    void make_current(SDL_Window* window, SDL_GLContext gl);
    void make_main_current();
    // draw() makes the window's context current itself, and only where GL draws the frame.

    // The one window whose swaps wait for the vertical blank (the main one from the start);
    // every other window's do not, or each frame would wait for several. Leaves the main
    // context current.
    void sync_swaps_of(SDL_Window* window, SDL_GLContext gl);
    SDL_Window* synced_window() const { return synced_window_; }
    // Whether a swap since the last call waited for the vertical blank: a whole frame shown on
    // the synced window, where the driver has swap control (Xvfb's and the dummy Xorg's GLX
    // have none).
    bool take_synced_swap() { return std::exchange(synced_swap_, false); }

    // With a context of the share group current (FramePort::make_texture).
    TextureHandle make_texture(std::string name, std::uint32_t width, std::uint32_t height,
                               std::vector<std::uint8_t> premultiplied_rgba, TextureScaling scaling);

    // Large opaque pictures made to be drawn at their size are kept in the window's order and
    // copied into the frame (opaque_copy.h): on from the start on a software renderer, where a
    // copy costs far less than drawing the picture. For the textures made from then on.
    void copy_opaque_pictures(bool on) { copy_opaque_ = on; }
    // From this many pixels up (the audience window's page, not the desk's slides: measured on
    // llvmpipe, a copy makes it finish what was drawn before, which costs more than a small quad).
    static constexpr std::uint64_t COPIED_PICTURE_PIXELS = 512 * 1024;
    // Of the last frame drawn: the parts of opaque pictures it copied, by GL or, where the
    // frame was put into its window (put_directly), by the X server.
    std::size_t opaque_copies_drawn() const { return copies_.size(); }
    // Where the X server takes pictures from shared memory (shm_picture.h), a large picture kept
    // to be copied is kept there, and a frame of another window than the main one that is such
    // pictures alone over its background is put into its window with no GL frame. Its texture
    // is filled the first time a GL frame draws it (pen strokes or the laser over the page): from
    // then on the picture is in both while its texture lives, so that the frames after the laser
    // are put again; one the main window draws is kept in its texture alone. For the textures
    // and windows made from then on.
    // The smaller opaque pictures made to be drawn at their size (the desk's slides) are kept
    // shared as well as in their texture: an area of the main window's frame that shows one of
    // them alone is put into the window from it before the frame is drawn, and GL neither draws
    // nor copies it. With the main context current.
    void share_pictures_with(ShmDisplay display);
    // Whether the last frame drawn was put into its window that way.
    bool put_directly() const { return put_directly_; }
    // Of the main window's last frame: the areas put from shared pictures.
    std::size_t main_areas_put() const { return main_areas_put_; }
    // From this many pixels up a smaller picture is kept shared too.
    static constexpr std::uint64_t SHARED_PICTURE_PIXELS = 32 * 1024;
    // How the main window's frames reach its window, made with the main context current; a
    // renderer without one swaps every frame whole and waits for nothing.
    void present_with(GlxPresent present) { present_ = present; }
    // The main window's frame can be shown in some areas alone.
    bool can_present_part() const { return present_.can_copy_part(); }
    // Draws the GUI's frame on `window`, whose context is current, over `background`, and
    // presents it. With `capture` the frame is read back before it is shown. With `split`
    // (measurements) the renderer finishes each step and notes when (DrawSplit).
    // Where it can, the main window's frame is drawn and shown only in the areas where it
    // differs from the window's picture (frame_damage.h), without a swap: the rest of the
    // window keeps the picture it has. With `only` (an area in points) it is drawn there
    // alone, and what else changed is drawn by the next frame not so asked; a frame that
    // cannot be set against the picture (a popup opened) is drawn whole all the same.
    std::optional<Screenshot> draw(SDL_Window* window, ImDrawData& data, std::array<std::uint8_t, 3> background,
                                   bool capture, DrawSplit* split = nullptr,
                                   const std::optional<AreaBounds>& only = std::nullopt);
    // Measurements only: the time at which the window's picture is really made and shown.
    Clock::time_point finished(SDL_Window* window);
    // The window system changed the window (exposed, resized, shown again): what it shows is
    // no longer what its last frame drew, and its next frame is drawn whole.
    void window_changed(SDL_Window* window);

    // The GUI back end's GL objects, of the GUI context current and with its window's GL
    // context current: made, the font atlas's texture made again after the atlas changed, and
    // freed. Every texture a frame draws is the renderer's, so that it knows each one's picture.
    bool init_gui_backend();
    void remake_font_texture();
    void shutdown_gui_backend();
    // Of the main window's last frame: the areas it was drawn and shown in alone; nothing
    // when it was drawn whole.
    std::optional<std::size_t> main_areas_drawn() const { return main_areas_drawn_; }

private:
    GlRenderer(SDL_Window* main_window, SDL_GLContext main_gl) : main_window_(main_window), main_gl_(main_gl) {}
    void make_full_level_sampler();
    // With the window's context current; true when the driver took the interval.
    static bool ask_swap_interval(int interval);

    SDL_Window* main_window_;
    SDL_GLContext main_gl_;
    GpuInfo gpu_;
    // The picture each live texture name holds, the font atlases' included. Textures outlive
    // the renderer only as names: once it is gone they free nothing.
    std::shared_ptr<TextureGenerations> generations_ = std::make_shared<TextureGenerations>();
    GlxPresent present_;  // of the main window: shows a part of its frame, waits for the X server
    FrameDamage damage_;  // of the main window, where a part can be shown
    std::optional<std::size_t> main_areas_drawn_;
    unsigned full_level_sampler_ = 0;
    bool copy_opaque_ = false;  // large opaque pictures at their size copied into the frame
    // Fills the textures of the shared pictures a GL frame is about to draw; those the main
    // window draws need their shared picture no more.
    void fill_textures_of(const ImDrawData& data, bool keep_shared);
    // Puts what the areas of the main window's frame, cut to `parts`, show of a shared picture
    // alone (pictures_covering); what of each was put.
    std::vector<std::optional<OpaqueCopy>> put_covered_parts(const ImDrawData& data, const std::vector<GlPixelRect>& parts, int height);
    // Whether what is put straight into `window` stays in order with its frames: not where its
    // swaps wait for the vertical blank, which may show a frame swapped before over a put after.
    bool puts_in_order(SDL_Window* window) const { return !(window == synced_window_ && swap_control_); }
    // The frame put into `window`'s window with no GL frame, where it can be (share_pictures_with).
    bool put_frame(SDL_Window* window, const ImDrawData& data, std::array<std::uint8_t, 3> background, int width,
                   int height);

    // A texture kept to be copied: its size, and its picture while it is kept shared.
    struct CopiedPicture {
        TextureSize size;
        std::unique_ptr<ShmPicture> shared;
        bool in_texture = true;  // the texture holds the picture
    };
    using CopiedPictures = std::unordered_map<unsigned, CopiedPicture>;
    std::shared_ptr<CopiedPictures> copied_ = std::make_shared<CopiedPictures>();
    std::vector<OpaqueCopy> copies_;  // of the frame being drawn
    ShmDisplay shm_;
    // The smaller pictures kept shared as well, by texture name (in_texture always).
    std::shared_ptr<CopiedPictures> kept_shared_ = std::make_shared<CopiedPictures>();
    std::unique_ptr<ShmWindow> main_shm_;
    std::size_t main_areas_put_ = 0;
    std::unordered_map<SDL_Window*, std::unique_ptr<ShmWindow>> shm_windows_;  // of the other windows
    std::unordered_map<SDL_Window*, SDL_GLContext> contexts_;                   // of the other windows
    std::pair<SDL_Window*, SDL_GLContext> current_{};                           // as made current here
    bool put_directly_ = false;
    SDL_Window* synced_window_ = nullptr;
    SDL_GLContext synced_gl_ = nullptr;
    bool swap_control_ = false;  // the synced window's swaps really wait
    bool synced_swap_ = false;
};

}  // namespace pralune::platform
