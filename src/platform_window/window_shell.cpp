#include "platform_window/window_shell.h"

#include <SDL.h>
#include <GL/gl.h>

// OpenGL 3.0 and 3.3, exported by the system's libGL; GL/gl.h declares only the 1.x calls.
extern "C" void glGenerateMipmap(GLenum target);
extern "C" void glGenSamplers(GLsizei count, GLuint* samplers);
extern "C" void glDeleteSamplers(GLsizei count, const GLuint* samplers);
extern "C" void glSamplerParameteri(GLuint sampler, GLenum name, GLint value);
constexpr GLenum GL_MAJOR_VERSION_QUERY = 0x821B;
constexpr GLenum GL_MINOR_VERSION_QUERY = 0x821C;
#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <utility>

#include "platform_window/frame_schedule.h"
#include "platform_window/gl_driver_facts.h"
#include "platform_window/input_queue.h"
#include "platform_window/area_present.h"
#include "platform_window/sdl_keys.h"
#include "platform_window/secondary_place.h"
#include "platform_window/secondary_placement.h"
#include "platform_window/x11_errors.h"
#include "platform_window/x11_event_hub.h"
#include "platform_window/x11_sync.h"

namespace pralune::platform {

GuiTexture::GuiTexture(std::uint64_t id, std::uint32_t width, std::uint32_t height, std::string name,
                       std::function<void(std::uint64_t)> release, std::uint64_t serial,
                       std::optional<OpaqueDraw> opaque)
    : id_(id),
      serial_(serial ? serial : id),
      width_(width),
      height_(height),
      name_(std::move(name)),
      release_(std::move(release)),
      opaque_(opaque) {}

GuiTexture::~GuiTexture() {
    if (release_) release_(id_);
}

bool unpremultiply_rgba(std::span<std::uint8_t> rgba) {
    bool opaque = true;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        if (a == 255) continue;
        opaque = false;
        if (a == 0) continue;
        for (int c = 0; c < 3; ++c) {
            rgba[i + c] = static_cast<std::uint8_t>(std::min(255u, (rgba[i + c] * 255u + a / 2) / a));
        }
    }
    return opaque;
}

namespace {

using Clock = std::chrono::steady_clock;

// The GUI's index of an SDL mouse button; the GUI knows three.
std::optional<int> gui_button(Uint8 sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return std::nullopt;
    }
}

// One native window with its own GUI context and its own GL context. All GL contexts are in
// one share group, so textures, buffers, programs and samplers are common to the windows.
// Switching one context between two drawables of different sizes costs a software renderer
// more than drawing both.
struct NativeWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    ImGuiContext* gui = nullptr;
    InputQueue input;
    bool backends_ready = false;
    // Something happened to the window since its last drawn frame.
    bool touched = true;

    // Leaves no GL context current.
    void destroy() {
        if (gui) {
            ImGuiContext* previous = ImGui::GetCurrentContext();
            ImGui::SetCurrentContext(gui);
            if (backends_ready) {
                SDL_GL_MakeCurrent(window, gl);
                ImGui_ImplOpenGL3_Shutdown();
                ImGui_ImplSDL2_Shutdown();
            }
            ImGui::DestroyContext(gui);
            ImGui::SetCurrentContext(previous == gui ? nullptr : previous);
            gui = nullptr;
        }
        if (gl) {
            SDL_GL_MakeCurrent(window, nullptr);
            SDL_GL_DeleteContext(gl);
        }
        gl = nullptr;
        if (window) SDL_DestroyWindow(window);
        window = nullptr;
        backends_ready = false;
    }
};

constexpr const char* GLSL_VERSION = "#version 130";

class Shell final : public FramePort {
public:
    ~Shell() override { teardown(); }

    std::expected<void, std::string> start(const WindowOptions& options) {
        observer_ = options.frame_observer;
        if (!options.app_name.empty()) SDL_SetHint(SDL_HINT_APP_NAME, options.app_name.c_str());
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
            return std::unexpected(std::string("SDL_Init: ") + SDL_GetError());
        }
        sdl_started_ = true;
        log_x_errors();
        // With no display to reach SDL falls back to a driver that shows nothing, and the
        // program would run unseen for ever. A driver named in SDL_VIDEODRIVER is the user's.
        const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        if ((chosen == nullptr || *chosen == '\0') && (driver == "offscreen" || driver == "dummy")) {
            return std::unexpected("SDL_Init: no display could be opened (only the \"" + driver +
                                   "\" video driver started)");
        }
        SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // The GUI draws without depth or stencil tests; buffers for them would only cost time
        // on every frame of a software renderer.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        main_.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        options.inner_width, options.inner_height,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!main_.window) return std::unexpected(std::string("SDL_CreateWindow: ") + SDL_GetError());
        SDL_SetWindowMinimumSize(main_.window, options.min_width, options.min_height);
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        main_.gl = SDL_GL_CreateContext(main_.window);
        if (!main_.gl) return std::unexpected(std::string("SDL_GL_CreateContext: ") + SDL_GetError());
        SDL_GL_MakeCurrent(main_.window, main_.gl);
        // The main window's vertical blank alone paces the loop.
        SDL_GL_SetSwapInterval(1);
        auto gl_text = [](GLenum name) {
            const auto* text = glGetString(name);
            return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
        };
        gpu_ = GpuInfo{gl_text(GL_RENDERER), gl_text(GL_VENDOR), gl_text(GL_VERSION), current_gl_driver_facts()};
        if (auto made = init_gui(main_); !made) return made;
        make_full_level_sampler();
        area_present_ = AreaPresent::for_window(main_.window);
        hub_.emplace(main_.window);
        refresh_monitors();
        displays_changed_ = false;
        alive_ = std::make_shared<bool>(true);
        return {};
    }

    const GpuInfo& gpu() const { return gpu_; }

    std::expected<void, std::string> run(const AppCreator& create) {
        ImGui::SetCurrentContext(main_.gui);
        app_ = create(*this, gpu_);
        if (!app_) return std::unexpected(std::string("the application could not be created"));
        request_repaint();
        while (!closing_) {
            wait_for_work();
            follow_window_system();
            serve_wakes();
            if (schedule_.frame_due(Clock::now())) frame();
        }
        app_.reset();
        return {};
    }

    TextureHandle make_texture(std::string name, std::uint32_t width, std::uint32_t height,
                               std::vector<std::uint8_t> rgba) override {
        if (rgba.size() < std::size_t(width) * height * 4) rgba.resize(std::size_t(width) * height * 4);
        const bool opaque = unpremultiply_rgba(rgba);
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        // Pages are drawn well below the size they were rendered at: trilinear minification
        // keeps their text whole, and the smaller levels are cheaper to sample.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        std::weak_ptr<bool> alive = alive_;
        return std::make_shared<GuiTexture>(id, width, height, std::move(name), [alive](std::uint64_t tex) {
            // After the renderer is gone the texture went with it.
            if (alive.expired()) return;
            const GLuint gl_id = static_cast<GLuint>(tex);
            glDeleteTextures(1, &gl_id);
        }, ++texture_serial_, opaque ? std::optional<OpaqueDraw>(OpaqueDraw{full_level_sampler_}) : std::nullopt);
    }

    void request_repaint() override { schedule_.repaint_at(Clock::now()); }
    void request_repaint_area(WindowArea area) override {
        schedule_.repaint_area({area.left, area.top, area.left + area.width, area.top + area.height});
    }
    void request_repaint_after(std::chrono::milliseconds delay) override { schedule_.repaint_at(Clock::now() + delay); }
    void request_wake_at(Clock::time_point when) override { schedule_.wake_at(when); }

    void send_command(ViewportCommand command) override {
        switch (command) {
            case ViewportCommand::Close: close_after_frame_ = true; break;
            case ViewportCommand::Screenshot:
                screenshot_wanted_ = true;
                request_repaint();
                break;
            case ViewportCommand::AlwaysOnTop: SDL_SetWindowAlwaysOnTop(main_.window, SDL_TRUE); break;
            case ViewportCommand::NormalLevel: SDL_SetWindowAlwaysOnTop(main_.window, SDL_FALSE); break;
        }
    }

    void show_secondary(SecondaryWindow window) override { wanted_secondary_.push_back(std::move(window)); }

    std::vector<DisplayInfo> monitors() const override { return monitors_; }

    void change_fonts(std::function<void()> change) override { font_changes_.push_back(std::move(change)); }

private:
    struct Secondary {
        NativeWindow native;
        SecondaryWindow wanted;  // of the last frame
        std::optional<std::uint64_t> drawn_content;
        std::optional<SecondaryPlacement> placement;  // once the window is made
        std::uint64_t monitors_generation = 0;        // of the monitors its place was worked out with
    };

    std::expected<void, std::string> init_gui(NativeWindow& win) {
        win.gui = ImGui::CreateContext();
        ImGui::SetCurrentContext(win.gui);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;  // nothing of the GUI is ever written to disk
        io.LogFilename = nullptr;
        SDL_GL_MakeCurrent(win.window, win.gl);
        if (!ImGui_ImplSDL2_InitForOpenGL(win.window, win.gl)) {
            return std::unexpected(std::string("ImGui_ImplSDL2_InitForOpenGL failed"));
        }
        if (!ImGui_ImplOpenGL3_Init(GLSL_VERSION)) {
            ImGui_ImplSDL2_Shutdown();
            return std::unexpected(std::string("ImGui_ImplOpenGL3_Init failed"));
        }
        win.backends_ready = true;
        return {};
    }

    // Between frames, where the main window's atlas may change.
    void apply_font_changes() {
        if (font_changes_.empty()) return;
        make_main_current();
        // Before the first frame the renderer has no font texture yet; that frame makes it.
        const bool had_texture = ImGui::GetIO().Fonts->TexID != nullptr;
        for (auto& change : std::exchange(font_changes_, {})) change();
        if (had_texture) {
            ImGui_ImplOpenGL3_DestroyFontsTexture();
            ImGui_ImplOpenGL3_CreateFontsTexture();
        }
    }

    // The next time a frame or a wake falls due. What the window system does is heard as
    // events: nothing else is waited for.
    std::optional<Clock::time_point> next_deadline() const { return schedule_.next_deadline(); }

    // The monitors from XRandR on SDL's connection, read again only when RandR reports a change
    // (SDL's display bounds go stale after a mode change); SDL's list on other video drivers.
    void refresh_monitors() {
        std::vector<DisplayInfo> now = hub_ && hub_->on_x11() ? monitors_of(read_lit_outputs(main_.window)) : sdl_displays();
        if (now == monitors_) return;
        monitors_ = std::move(now);
        ++monitors_generation_;
        displays_changed_ = true;
        request_repaint();
    }

    // Between frames: what the hub heard goes to the monitor list and the secondary windows.
    void follow_window_system() {
        if (!hub_ || !hub_->on_x11()) return;
        if (hub_->take_monitor_change()) refresh_monitors();
        const bool window_manager = hub_->take_window_manager_change();
        for (auto& [key, sec] : secondaries_) sec.placement->tend(window_manager);
    }

    void wait_for_work() {
        SDL_Event event;
        if (const auto next = next_deadline()) {
            const auto now = Clock::now();
            if (*next > now) {
                const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
                if (SDL_WaitEventTimeout(&event, static_cast<int>(std::min<long long>(ms, 1 << 30)))) handle(event);
            }
        } else if (SDL_WaitEvent(&event)) {
            handle(event);
        }
        while (SDL_PollEvent(&event)) handle(event);
    }

    // Wakes that are due are served by one call; the application asks for a frame if it
    // wants one.
    void serve_wakes() {
        const auto now = Clock::now();
        if (!schedule_.take_wakes(now)) return;
        ImGui::SetCurrentContext(main_.gui);
        app_->wake(*this, now);
    }

    NativeWindow* window_of(Uint32 id) {
        if (main_.window && SDL_GetWindowID(main_.window) == id) return &main_;
        for (auto& [key, sec] : secondaries_) {
            if (sec.native.window && SDL_GetWindowID(sec.native.window) == id) return &sec.native;
        }
        return nullptr;
    }

    static std::optional<Uint32> event_window(const SDL_Event& e) {
        switch (e.type) {
            case SDL_WINDOWEVENT: return e.window.windowID;
            case SDL_KEYDOWN:
            case SDL_KEYUP: return e.key.windowID;
            case SDL_TEXTINPUT: return e.text.windowID;
            case SDL_MOUSEMOTION: return e.motion.windowID;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: return e.button.windowID;
            case SDL_MOUSEWHEEL: return e.wheel.windowID;
            case SDL_DROPFILE:
            case SDL_DROPTEXT:
            case SDL_DROPBEGIN:
            case SDL_DROPCOMPLETE: return e.drop.windowID;
            default: return std::nullopt;
        }
    }

    void handle(const SDL_Event& e) {
        const Clock::time_point arrived = observer_ ? Clock::now() : Clock::time_point{};
        // Input changes what the GUI shows; draw this frame and one more for it to settle.
        keep_drawing();
        if (e.type == SDL_DISPLAYEVENT && !(hub_ && hub_->on_x11())) refresh_monitors();
        if (e.type == SDL_QUIT) {
            main_.input.close();
            return;
        }
        const auto id = event_window(e);
        NativeWindow* target = id ? window_of(*id) : &main_;
        if (!target) target = &main_;
        target->touched = true;
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(target->gui);
        ImGui_ImplSDL2_ProcessEvent(&e);
        ImGui::SetCurrentContext(previous);
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) {
            target->input.close();
        } else if (e.type == SDL_KEYDOWN) {
            const Key key = key_from_sdl(e.key.keysym.sym);
            if (key != Key::None) target->input.key(KeyPress{key, e.key.repeat != 0});
            if (observer_ && key != Key::None && target == &main_) timing_.keys.push_back({key, arrived});
        } else if (e.type == SDL_MOUSEMOTION) {
            const PointerPoint at{static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
            target->input.pointer({PointerEvent::Kind::Motion, at});
            if (observer_ && target == &main_ && !timing_.first_motion) timing_.first_motion = arrived;
        } else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
            if (const auto button = gui_button(e.button.button)) {
                const PointerPoint at{static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
                const auto kind = e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Kind::Press : PointerEvent::Kind::Release;
                target->input.pointer({kind, at, *button});
            }
        } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_ENTER) {
            target->input.pointer({PointerEvent::Kind::Enter});
        } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_LEAVE) {
            target->input.pointer({PointerEvent::Kind::Leave});
        } else if (e.type == SDL_DROPFILE && e.drop.file) {
            target->input.drop(e.drop.file);
            SDL_free(e.drop.file);
        }
    }

    // False when pointer events are left for the next frames.
    bool begin_frame(NativeWindow& win) {
        ImGui::SetCurrentContext(win.gui);
        SDL_GL_MakeCurrent(win.window, win.gl);
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        const bool all_taken = win.input.take_pointer_frame();
        const PointerState& pointer = win.input.pointer_state();
        ImGuiIO& io = ImGui::GetIO();
        for (std::size_t b = 0; b < pointer.buttons.size(); ++b) io.MouseDown[b] = pointer.buttons[b];
        if (pointer.at && (pointer.inside || pointer.any_held())) {
            io.MousePos = ImVec2(pointer.at->x, pointer.at->y);
        } else if (pointer.at) {
            io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        }
        ImGui::NewFrame();
        if (!all_taken) keep_drawing();
        return all_taken;
    }

    // Draws the next frame and one more after it, for what it changes to show.
    void keep_drawing() { schedule_.keep_drawing(Clock::now()); }

    // With `rendered` (measurements) the renderer finishes before the swap, and the time is
    // noted there.
    // With `only` (an area in points) the frame is drawn there alone and that part shown
    // without a swap; the rest of the window keeps the picture it has.
    std::optional<Screenshot> end_frame(NativeWindow& win, std::array<std::uint8_t, 3> background, bool capture,
                                        Clock::time_point* rendered = nullptr,
                                        const std::optional<AreaBounds>& only = std::nullopt) {
        ImGui::Render();
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(win.window, &w, &h);
        glViewport(0, 0, w, h);
        ImDrawData* data = ImGui::GetDrawData();
        std::optional<GlPixelRect> part;
        if (only && area_present_) part = AreaPresent::clip_to_area(*data, *only, h);
        if (part) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(part->x, part->y, part->width, part->height);
        }
        glClearColor(background[0] / 255.0f, background[1] / 255.0f, background[2] / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (part) glDisable(GL_SCISSOR_TEST);
        ImGui_ImplOpenGL3_RenderDrawData(data);
        std::optional<Screenshot> shot;
        if (capture && w > 0 && h > 0) shot = read_back(w, h);
        if (rendered) {
            glFinish();
            *rendered = Clock::now();
        }
        if (part) {
            area_present_->show(*part);
        } else {
            SDL_GL_SwapWindow(win.window);
        }
        return shot;
    }

    // Reads the frame just drawn, before the swap; the framebuffer's rows run bottom-up.
    static Screenshot read_back(int w, int h) {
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

    // Measurements only: the time at which the window's picture is really made and shown.
    Clock::time_point finished(NativeWindow& win) {
        glFinish();
        wait_for_window_system(win.window);
        return Clock::now();
    }

    void frame() {
        // Requests that are due are served by this frame; later ones stay.
        const auto started = Clock::now();
        if (observer_) timing_.began = started;
        // Only an area changed: the frame is laid out whole but drawn and shown only there.
        const std::optional<AreaBounds> only = schedule_.begin_frame(started, !screenshot_wanted_ && area_present_);
        const bool displays_changed = std::exchange(displays_changed_, false);
        const bool capture = screenshot_wanted_;
        screenshot_wanted_ = false;
        wanted_secondary_.clear();

        apply_font_changes();
        begin_frame(main_);
        WindowInput input = main_.input.take_input();
        input.now = Clock::now();
        input.displays_changed = displays_changed;
        input.screenshot = std::move(pending_screenshot_);
        pending_screenshot_.reset();
        input.text_input_active = ImGui::GetIO().WantTextInput;
        app_->update(*this, input);
        if (observer_) timing_.main_updated = Clock::now();
        // A minimised or hidden window shows nothing: it is not drawn, and the GUI's windows,
        // which have no room in it, would ask for the next frame on every frame.
        const bool unseen = (SDL_GetWindowFlags(main_.window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
        if (!unseen && window_shows_next_frame()) request_repaint();
        std::optional<Screenshot> shot;
        if (unseen) {
            ImGui::Render();
            screenshot_wanted_ = screenshot_wanted_ || capture;  // taken once it is shown again
        } else {
            shot = end_frame(main_, WINDOW_BACKGROUND, capture, observer_ ? &timing_.main_rendered : nullptr, only);
        }
        if (observer_) timing_.main_done = finished(main_);
        if (shot) {
            pending_screenshot_ = std::move(shot);
            request_repaint();
        }
        if (input.close_requested) closing_ = true;
        if (close_after_frame_) closing_ = true;
        draw_secondaries();
        make_main_current();
        if (observer_) report_timing();
    }

    void report_timing() {
        timing_.frame = ++frames_;
        timing_.ended = Clock::now();
        FrameTiming done = std::move(timing_);
        timing_ = FrameTiming{};
        observer_(done);
    }

    // A new popup or tooltip is measured on its first frame and shown from the next one, which
    // input that has stopped would never bring.
    static bool window_shows_next_frame() {
        for (const ImGuiWindow* w : GImGui->Windows) {
            if (w->Active && (w->HiddenFramesCannotSkipItems > 0 || w->HiddenFramesCanSkipItems > 0)) return true;
        }
        return false;
    }

    // The monitor that holds the main window, for the placement rule.
    std::optional<std::size_t> main_monitor() const {
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(main_.window, &x, &y);
        SDL_GetWindowSize(main_.window, &w, &h);
        return monitor_holding(monitors_, ScreenArea{x, y, w, h});
    }

    void draw_secondaries() {
        std::map<std::string, Secondary> kept;
        const auto holding_main = main_monitor();
        for (auto& wanted : wanted_secondary_) {
            const SecondaryPlace place = place_secondary({&monitors_, wanted.monitor,
                                                          ScreenArea{wanted.left, wanted.top, wanted.width, wanted.height},
                                                          wanted.fullscreen, holding_main});
            auto found = secondaries_.find(wanted.key);
            Secondary sec;
            if (found != secondaries_.end()) {
                sec = std::move(found->second);
                secondaries_.erase(found);
            } else if (!open_secondary(sec, wanted, place)) {
                continue;
            }
            const bool renewed = sec.monitors_generation != monitors_generation_ || sec.wanted.monitor != wanted.monitor;
            sec.monitors_generation = monitors_generation_;
            sec.placement->apply(place, wanted.title, wanted.decorated, renewed);
            if (sec.placement->take_shown_again()) sec.native.touched = true;
            const bool unchanged = wanted.content && sec.drawn_content == wanted.content && !sec.native.touched;
            sec.wanted = std::move(wanted);
            if (!unchanged && !sec.placement->parked()) {
                const Clock::time_point began = observer_ ? Clock::now() : Clock::time_point{};
                const bool all_taken = begin_frame(sec.native);
                WindowInput input = sec.native.input.take_input();
                input.now = Clock::now();
                input.text_input_active = ImGui::GetIO().WantTextInput;
                if (sec.wanted.draw) sec.wanted.draw(input);
                Clock::time_point rendered{};
                end_frame(sec.native, sec.wanted.background, false, observer_ ? &rendered : nullptr);
                if (observer_) timing_.secondaries.push_back({sec.wanted.key, began, rendered, finished(sec.native)});
                sec.native.touched = !all_taken;
                sec.drawn_content = sec.wanted.content;
            }
            kept.emplace(sec.wanted.key, std::move(sec));
        }
        for (auto& [key, sec] : secondaries_) close_secondary(sec);
        secondaries_ = std::move(kept);
    }

    bool open_secondary(Secondary& sec, const SecondaryWindow& wanted, const SecondaryPlace& place) {
        // Created hidden so that the window manager hears before the map that it is not to
        // take the keyboard. Full screen is the placement's, not SDL's.
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
        if (!wanted.decorated) flags |= SDL_WINDOW_BORDERLESS;
        const ScreenArea at = place.kind == SecondaryPlace::Kind::Hidden
                                  ? ScreenArea{wanted.left, wanted.top, wanted.width, wanted.height}
                                  : place.area;
        sec.native.window = SDL_CreateWindow(wanted.title.c_str(), at.left, at.top, std::max(1, at.width),
                                             std::max(1, at.height), flags);
        if (!sec.native.window) return false;
        ImGuiContext* previous = ImGui::GetCurrentContext();
        if (!make_shared_context(sec.native) || !init_gui(sec.native)) {
            close_native(sec.native);
            ImGui::SetCurrentContext(previous);
            return false;
        }
        if (wanted.init_context) wanted.init_context();
        ImGui::SetCurrentContext(previous);
        sec.placement.emplace(sec.native.window, *hub_);
        sec.wanted.monitor = wanted.monitor;
        sec.monitors_generation = monitors_generation_;
        return true;
    }

    // Its own context, sharing the main one's objects; its swaps do not wait for a vertical
    // blank, or each frame of both windows would wait for two.
    bool make_shared_context(NativeWindow& win) {
        SDL_GL_MakeCurrent(main_.window, main_.gl);
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
        win.gl = SDL_GL_CreateContext(win.window);
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        if (!win.gl) return false;
        SDL_GL_MakeCurrent(win.window, win.gl);
        SDL_GL_SetSwapInterval(0);
        return true;
    }

    void close_secondary(Secondary& sec) {
        if (hub_) hub_->forget(sec.native.window);
        close_native(sec.native);
    }
    // The main context is current again afterwards: the textures the window's drawing held
    // are freed after this, and GL calls need a context of the share group.
    void close_native(NativeWindow& win) {
        win.destroy();
        if (main_.window && main_.gl) SDL_GL_MakeCurrent(main_.window, main_.gl);
    }

    void make_main_current() {
        SDL_GL_MakeCurrent(main_.window, main_.gl);
        ImGui::SetCurrentContext(main_.gui);
    }

    // Sampler objects came with OpenGL 3.3; without them the shortcut is not taken.
    void make_full_level_sampler() {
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

    void teardown() {
        if (main_.gl && main_.window) SDL_GL_MakeCurrent(main_.window, main_.gl);
        app_.reset();
        if (main_.gl && main_.window && full_level_sampler_) glDeleteSamplers(1, &full_level_sampler_);
        full_level_sampler_ = 0;
        for (auto& [key, sec] : secondaries_) close_secondary(sec);
        secondaries_.clear();
        hub_.reset();
        main_.destroy();
        alive_.reset();
        if (sdl_started_) SDL_Quit();
        sdl_started_ = false;
    }

    NativeWindow main_;
    bool sdl_started_ = false;
    GpuInfo gpu_;
    std::shared_ptr<bool> alive_;
    std::unique_ptr<ShellApp> app_;
    std::map<std::string, Secondary> secondaries_;
    std::optional<X11EventHub> hub_;  // SDL's event filter, from the start
    std::vector<DisplayInfo> monitors_;
    std::uint64_t monitors_generation_ = 0;  // counts the changes of monitors_
    bool displays_changed_ = false;          // since the last frame
    std::vector<SecondaryWindow> wanted_secondary_;
    std::vector<std::function<void()>> font_changes_;
    FrameSchedule schedule_;
    std::optional<Screenshot> pending_screenshot_;
    std::optional<AreaPresent> area_present_;  // shows a part of the main window's frame
    std::uint64_t texture_serial_ = 0;
    GLuint full_level_sampler_ = 0;
    bool screenshot_wanted_ = false;
    bool close_after_frame_ = false;
    bool closing_ = false;
    FrameObserver observer_;
    FrameTiming timing_;  // of the frame being gathered; only with an observer
    std::uint64_t frames_ = 0;
};

}  // namespace

std::expected<void, std::string> run_window_shell(const WindowOptions& options, const AppCreator& create) {
    Shell shell;
    if (auto started = shell.start(options); !started) return started;
    return shell.run(create);
}

}  // namespace pralune::platform
