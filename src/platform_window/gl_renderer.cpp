#include "platform_window/gl_renderer.h"

#include <GL/gl.h>

// OpenGL 3.0 and 3.3, exported by the system's libGL; GL/gl.h declares only the 1.x calls.
extern "C" void glGenerateMipmap(GLenum target);
extern "C" void glGenSamplers(GLsizei count, GLuint* samplers);
extern "C" void glDeleteSamplers(GLsizei count, const GLuint* samplers);
extern "C" void glSamplerParameteri(GLuint sampler, GLenum name, GLint value);
constexpr GLenum GL_MAJOR_VERSION_QUERY = 0x821B;
constexpr GLenum GL_MINOR_VERSION_QUERY = 0x821C;
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform_window/area_clip.h"
#include "platform_window/gl_driver_facts.h"

namespace pralune::platform {

namespace {

// An opaque picture's pixels into one kept blue first (in place where both are one): each
// pixel's word with red and blue swapped, whole words, which the compiler makes a vector loop of.
void copy_blue_first(std::span<const std::uint8_t> rgba, std::span<std::uint8_t> bgra) {
    const std::size_t pixels = std::min(rgba.size(), bgra.size()) / 4;
    const std::uint8_t* from = rgba.data();
    std::uint8_t* to = bgra.data();
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint32_t p;
        std::memcpy(&p, from + i * 4, 4);
        p = (p & 0x0000ff00u) | (p >> 16 & 0xffu) | (p & 0xffu) << 16 | 0xff000000u;
        std::memcpy(to + i * 4, &p, 4);
    }
}

std::string gl_string(GLenum name) {
    const auto* text = glGetString(name);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// Reads the frame just drawn, before the swap; the framebuffer's rows run bottom-up.
Screenshot read_back(int w, int h) {
    Screenshot shot;
    shot.width = static_cast<std::uint32_t>(w);
    shot.height = static_cast<std::uint32_t>(h);
    const std::size_t row = std::size_t(w) * 4;
    std::vector<std::uint8_t> raw(row * std::size_t(h));
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    shot.rgba.resize(raw.size());
    for (int y = 0; y < h; ++y) {
        std::copy_n(raw.data() + row * std::size_t(h - 1 - y), row, shot.rgba.data() + row * std::size_t(y));
    }
    for (std::size_t i = 3; i < shot.rgba.size(); i += 4) shot.rgba[i] = 255;  // the window is opaque
    return shot;
}

}  // namespace

void GlRenderer::choose_context_attributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The GUI draws without depth or stencil tests; buffers for them would only cost time
    // on every frame of a software renderer.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

std::expected<std::unique_ptr<GlRenderer>, std::string> GlRenderer::create(SDL_Window* main_window) {
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    SDL_GLContext gl = SDL_GL_CreateContext(main_window);
    if (!gl) return std::unexpected(std::string("SDL_GL_CreateContext: ") + SDL_GetError());
    std::unique_ptr<GlRenderer> renderer(new GlRenderer(main_window, gl));
    renderer->make_main_current();
    renderer->synced_window_ = main_window;
    renderer->synced_gl_ = gl;
    renderer->swap_control_ = ask_swap_interval(1);
    renderer->gpu_ = GpuInfo{gl_string(GL_RENDERER), gl_string(GL_VENDOR), gl_string(GL_VERSION),
                             current_gl_driver_facts()};
    renderer->make_full_level_sampler();
    // On a software renderer an opaque picture drawn at its size is copied, not drawn.
    renderer->copy_opaque_ = renderer->gpu_.driver && !renderer->gpu_.driver->accelerated;
    return renderer;
}

GlRenderer::~GlRenderer() {
    generations_.reset();
    make_main_current();
    if (full_level_sampler_) glDeleteSamplers(1, &full_level_sampler_);
    SDL_GL_MakeCurrent(main_window_, nullptr);
    SDL_GL_DeleteContext(main_gl_);
}

std::expected<SDL_GLContext, std::string> GlRenderer::make_window_context(SDL_Window* window) {
    make_main_current();
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext gl = SDL_GL_CreateContext(window);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (!gl) return std::unexpected(std::string("SDL_GL_CreateContext: ") + SDL_GetError());
    current_ = {window, gl};  // made current by its making
    contexts_[window] = gl;
    ask_swap_interval(0);
    if (shm_.usable()) {
        if (const XWindowId x = x11_window_of(window)) {
            auto into = std::make_unique<ShmWindow>(shm_, x);
            if (into->usable()) shm_windows_[window] = std::move(into);
        }
    }
    return gl;
}

void GlRenderer::delete_window_context(SDL_Window* window, SDL_GLContext gl) {
    shm_windows_.erase(window);
    contexts_.erase(window);
    if (gl == synced_gl_) {
        synced_window_ = nullptr;
        synced_gl_ = nullptr;
        swap_control_ = false;
    }
    SDL_GL_MakeCurrent(window, nullptr);
    current_ = {};
    SDL_GL_DeleteContext(gl);
    make_main_current();
}

// A change of context costs a round trip to the X server on a software renderer, which then
// waits for every picture sent before it: none is made where the context is current already.
void GlRenderer::make_current(SDL_Window* window, SDL_GLContext gl) {
    if (current_ == std::make_pair(window, gl)) return;
    SDL_GL_MakeCurrent(window, gl);
    current_ = {window, gl};
}

void GlRenderer::make_main_current() { make_current(main_window_, main_gl_); }

bool GlRenderer::ask_swap_interval(int interval) {
    return SDL_GL_SetSwapInterval(interval) == 0 && SDL_GL_GetSwapInterval() == interval;
}

void GlRenderer::sync_swaps_of(SDL_Window* window, SDL_GLContext gl) {
    if (gl == synced_gl_ && window == synced_window_) return;
    if (synced_gl_) {
        make_current(synced_window_, synced_gl_);
        ask_swap_interval(0);
    }
    make_current(window, gl);
    swap_control_ = ask_swap_interval(1);
    synced_window_ = window;
    synced_gl_ = gl;
    make_main_current();
}

TextureHandle GlRenderer::make_texture(std::string name, std::uint32_t width, std::uint32_t height,
                                       std::vector<std::uint8_t> rgba, TextureScaling scaling) {
    if (rgba.size() < std::size_t(width) * height * 4) rgba.resize(std::size_t(width) * height * 4);
    const bool opaque = unpremultiply_rgba(rgba);
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // Pictures drawn below their size (thumbnails, logos) keep their detail whole with
    // trilinear minification; one drawn 1:1 needs no mipmaps.
    const bool mipmapped = scaling == TextureScaling::Mipmapped;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // A software renderer keeps a texture in the order it was given. A large opaque picture
    // made to be drawn at its size (the audience window's page) is kept in the window's order
    // (blue first), where its copy into the frame is a copy of its rows (opaque_copy.h); it is
    // always drawn so where it lands at its size on whole pixels. llvmpipe samples a texture
    // kept so with another rounding: the smaller pictures stay as they were, drawn as quads.
    // Where the X server takes shared pictures, such a picture is kept there alone until a GL
    // frame draws it (share_pictures_with).
    const bool blue_first = copy_opaque_ && opaque && scaling == TextureScaling::OneToOne &&
                            std::uint64_t(width) * height >= COPIED_PICTURE_PIXELS;
    std::unique_ptr<ShmPicture> shared;
    if (blue_first && shm_.usable()) {
        auto made = ShmPicture::make(shm_, static_cast<int>(width), static_cast<int>(height));
        if (made) shared = std::move(*made);
    }
    if (shared) {
        copy_blue_first(rgba, shared->pixels());
    } else {
        if (blue_first) copy_blue_first(rgba, rgba);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                     blue_first ? GL_BGRA : GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    // A smaller one is kept shared as well (share_pictures_with).
    if (!blue_first && copy_opaque_ && opaque && scaling == TextureScaling::OneToOne && main_shm_ &&
        std::uint64_t(width) * height >= SHARED_PICTURE_PIXELS) {
        if (auto made = ShmPicture::make(shm_, static_cast<int>(width), static_cast<int>(height))) {
            copy_blue_first(rgba, (*made)->pixels());
            (*kept_shared_)[id] =
                CopiedPicture{TextureSize{static_cast<int>(width), static_cast<int>(height)}, std::move(*made), true};
        }
    }
    if (blue_first) {
        const bool in_texture = !shared;
        (*copied_)[id] = CopiedPicture{TextureSize{static_cast<int>(width), static_cast<int>(height)}, std::move(shared),
                                       in_texture};
    }
    if (mipmapped) glGenerateMipmap(GL_TEXTURE_2D);
    const std::uint64_t generation = generations_->fresh(id);
    std::weak_ptr<TextureGenerations> book = generations_;
    std::weak_ptr<CopiedPictures> copied = copied_;
    std::weak_ptr<CopiedPictures> kept = kept_shared_;
    return std::make_shared<GuiTexture>(id, width, height, std::move(name), [book, copied, kept](std::uint64_t tex) {
        // After the renderer is gone the texture went with it.
        const auto generations = book.lock();
        if (!generations) return;
        generations->forget(static_cast<std::uintptr_t>(tex));
        if (const auto pictures = copied.lock()) pictures->erase(static_cast<unsigned>(tex));
        if (const auto pictures = kept.lock()) pictures->erase(static_cast<unsigned>(tex));
        const GLuint gl_id = static_cast<GLuint>(tex);
        glDeleteTextures(1, &gl_id);
    }, generation, opaque ? std::optional<OpaqueDraw>(OpaqueDraw{full_level_sampler_}) : std::nullopt);
}

std::optional<Screenshot> GlRenderer::draw(SDL_Window* window, ImDrawData& data,
                                           std::array<std::uint8_t, 3> background, bool capture,
                                           DrawSplit* split, const std::optional<AreaBounds>& only) {
    // Measurements: each step finished before its time is taken.
    const auto step_done = [split](Clock::time_point DrawSplit::*step) {
        if (!split) return;
        glFinish();
        split->*step = Clock::now();
    };
    step_done(&DrawSplit::drawing);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    // No GL call before the pictures are put: the first one may wait for the X server.
    // Nothing: the whole frame, swapped.
    std::optional<std::vector<AreaBounds>> areas;
    if (window == main_window_ && present_.can_copy_part()) {
        FrameDigest digest = digest_of(data, [this](ImTextureID id) {
            return generations_->of(reinterpret_cast<std::uintptr_t>(id));
        });
        if (capture) {
            damage_.shown_whole(std::move(digest));  // a picture read back is the whole frame
        } else {
            areas = damage_.plan(std::move(digest), only);
        }
        main_areas_drawn_ = areas ? std::optional<std::size_t>(areas->size()) : std::nullopt;
    }
    std::vector<GlPixelRect> parts;
    if (areas) parts = clip_to_areas(data, *areas, h);
    if (window == main_window_) main_areas_put_ = 0;
    // Areas are the main window's alone. What shows a shared picture alone goes first, straight
    // to the X server. GL draws and shows the rest of the areas alone: each frame clears and
    // draws every part it shows, so no frame after this one shows what the back buffer holds
    // where this one put a picture.
    if (areas && main_shm_ && puts_in_order(window)) {
        const auto put_parts = put_covered_parts(data, parts, h);
        std::vector<AreaBounds> rest;
        for (std::size_t i = 0; i < put_parts.size(); ++i) {
            if (!put_parts[i]) {
                rest.push_back(area_of(parts[i], data.DisplayPos, h));
                continue;
            }
            ++main_areas_put_;
            for (const GlPixelRect& bar : bars_around(*put_parts[i], parts[i], h)) {
                rest.push_back(area_of(bar, data.DisplayPos, h));
            }
        }
        if (!put_parts.empty()) parts = clip_to_areas(data, rest, h);
    }
    copies_.clear();
    if (!copied_->empty()) {
        copy_opaque_images(data, h, [this](unsigned texture) -> std::optional<TextureSize> {
            const auto found = copied_->find(texture);
            return found == copied_->end() ? std::nullopt : std::optional<TextureSize>(found->second.size);
        }, copies_);
    }
    put_directly_ = !capture && window != main_window_ && put_frame(window, data, background, w, h);
    if (put_directly_) {
        step_done(&DrawSplit::cleared);
        step_done(&DrawSplit::drawn);
        step_done(&DrawSplit::presented);
        return std::nullopt;
    }
    if (window == main_window_) {
        make_main_current();
    } else if (const auto found = contexts_.find(window); found != contexts_.end()) {
        make_current(window, found->second);
    }
    glViewport(0, 0, w, h);
    fill_textures_of(data, window != main_window_);
    glClearColor(background[0] / 255.0f, background[1] / 255.0f, background[2] / 255.0f, 1.0f);
    if (areas) {
        glEnable(GL_SCISSOR_TEST);
        for (const GlPixelRect& part : parts) {
            glScissor(part.x, part.y, part.width, part.height);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
    } else if (!copies_.empty()) {
        // The picture copied covers the rest: clearing under it would cost a software
        // renderer one more pass over most of the window.
        glEnable(GL_SCISSOR_TEST);
        for (const GlPixelRect& bar : clear_around(copies_, w, h)) {
            glScissor(bar.x, bar.y, bar.width, bar.height);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
    } else {
        glClear(GL_COLOR_BUFFER_BIT);
    }
    step_done(&DrawSplit::cleared);
    // A frame that changed nothing, or nothing but what was put, is neither drawn nor shown.
    if (!areas || !parts.empty()) ImGui_ImplOpenGL3_RenderDrawData(&data);
    std::optional<Screenshot> shot;
    if (capture && w > 0 && h > 0) shot = read_back(w, h);
    step_done(&DrawSplit::drawn);
    if (areas) {
        for (const GlPixelRect& part : parts) present_.copy(part);
    } else {
        SDL_GL_SwapWindow(window);
        if (window == synced_window_ && swap_control_) synced_swap_ = true;
    }
    step_done(&DrawSplit::presented);
    return shot;
}

void GlRenderer::share_pictures_with(ShmDisplay display) {
    shm_ = display;
    main_shm_.reset();
    if (!shm_.usable()) return;
    if (const XWindowId x = x11_window_of(main_window_)) main_shm_ = std::make_unique<ShmWindow>(shm_, x);
    if (main_shm_ && !main_shm_->usable()) main_shm_.reset();
}

std::vector<std::optional<OpaqueCopy>> GlRenderer::put_covered_parts(const ImDrawData& data,
                                                                      const std::vector<GlPixelRect>& parts, int height) {
    if (kept_shared_->empty() && copied_->empty()) return {};
    const auto shared_of = [this](unsigned texture) -> const ShmPicture* {
        for (const auto* pictures : {kept_shared_.get(), copied_.get()}) {
            const auto found = pictures->find(texture);
            if (found != pictures->end() && found->second.shared) return found->second.shared.get();
        }
        return nullptr;
    };
    auto covering = pictures_covering(data, parts, height, [&](unsigned texture) -> std::optional<TextureSize> {
        const ShmPicture* picture = shared_of(texture);
        if (!picture) return std::nullopt;
        return TextureSize{picture->width(), picture->height()};
    });
    bool any = false;
    for (const auto& c : covering) {
        if (!c) continue;
        main_shm_->put(*shared_of(c->texture), c->from_left, c->from_top, {c->to_left, c->to_top, c->width, c->height});
        any = true;
    }
    if (any) main_shm_->flush();
    return covering;
}

bool GlRenderer::put_frame(SDL_Window* window, const ImDrawData& data, std::array<std::uint8_t, 3> background, int width,
                           int height) {
    if (copies_.empty() || !puts_in_order(window)) return false;
    const auto target = shm_windows_.find(window);
    if (target == shm_windows_.end()) return false;
    for (const OpaqueCopy& copy : copies_) {
        const auto found = copied_->find(copy.texture);
        if (found == copied_->end() || !found->second.shared) return false;
    }
    if (!only_opaque_copies(data)) return false;
    ShmWindow& into = *target->second;
    std::vector<WindowPixelRect> bars;
    for (const GlPixelRect& bar : clear_around(copies_, width, height)) {
        bars.push_back({bar.x, height - bar.y - bar.height, bar.width, bar.height});
    }
    into.fill(bars, background[0], background[1], background[2]);
    for (const OpaqueCopy& copy : copies_) {
        into.put(*copied_->at(copy.texture).shared, copy.from_left, copy.from_top,
                 {copy.to_left, copy.to_top, copy.width, copy.height});
    }
    into.flush();
    return true;
}

void GlRenderer::fill_textures_of(const ImDrawData& data, bool keep_shared) {
    for (int n = 0; n < data.CmdListsCount; ++n) {
        for (const ImDrawCmd& cmd : data.CmdLists[n]->CmdBuffer) {
            const auto found = copied_->find(static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(cmd.TextureId)));
            if (found == copied_->end() || found->second.in_texture || !found->second.shared) continue;
            CopiedPicture& picture = found->second;
            glBindTexture(GL_TEXTURE_2D, found->first);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture.size.width, picture.size.height, 0, GL_BGRA,
                         GL_UNSIGNED_BYTE, picture.shared->pixels().data());
            picture.in_texture = true;
            if (!keep_shared) picture.shared.reset();
        }
    }
}

void GlRenderer::window_changed(SDL_Window* window) {
    if (window == main_window_) damage_.invalidate();
}

bool GlRenderer::init_gui_backend() { return ImGui_ImplOpenGL3_Init(GLSL_VERSION); }

void GlRenderer::remake_font_texture() {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    generations_->forget(reinterpret_cast<std::uintptr_t>(atlas.TexID));
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
    if (atlas.TexID) generations_->fresh(reinterpret_cast<std::uintptr_t>(atlas.TexID));
}

void GlRenderer::shutdown_gui_backend() {
    generations_->forget(reinterpret_cast<std::uintptr_t>(ImGui::GetIO().Fonts->TexID));
    ImGui_ImplOpenGL3_Shutdown();
}

// The window's context is current. SDL has one X connection for all its windows: the main
// window's present waits for the audience window's pictures too.
GlRenderer::Clock::time_point GlRenderer::finished(SDL_Window* /*window*/) {
    glFinish();
    present_.wait_for_server();
    return Clock::now();
}

// Sampler objects came with OpenGL 3.3; without them the shortcut is not taken.
void GlRenderer::make_full_level_sampler() {
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION_QUERY, &major);
    glGetIntegerv(GL_MINOR_VERSION_QUERY, &minor);
    if (major * 10 + minor < 33) return;
    glGenSamplers(1, &full_level_sampler_);
    glSamplerParameteri(full_level_sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(full_level_sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(full_level_sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(full_level_sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace pralune::platform
