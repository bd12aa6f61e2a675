#include "platform_window/window_shell.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <utility>

#include "platform_window/desktop_watch.h"
#include "platform_window/event_router.h"
#include "platform_window/frame_schedule.h"
#include "platform_window/gl_renderer.h"
#include "platform_window/glx_present.h"
#include "platform_window/native_window.h"
#include "platform_window/secondary_windows.h"
#include "platform_window/swap_policy.h"
#include "platform_window/x11_errors.h"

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
        GlRenderer::choose_context_attributes();
        main_.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        options.inner_width, options.inner_height,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!main_.window) return std::unexpected(std::string("SDL_CreateWindow: ") + SDL_GetError());
        main_.x11 = x11_window_of(main_.window);
        SDL_SetWindowMinimumSize(main_.window, options.min_width, options.min_height);
        auto renderer = GlRenderer::create(main_.window);
        if (!renderer) return std::unexpected(renderer.error());
        renderer_ = std::move(*renderer);
        main_.gl = renderer_->main_context();
        if (auto made = main_.open_gui(*renderer_); !made) return made;
        desktop_.emplace(main_);
        make_main_current();
        if (const X11State* x = desktop_->x11()) {
            renderer_->present_with(GlxPresent::for_window(*x, main_.x11));
            renderer_->share_pictures_with(ShmDisplay::of(*x));
        }
        secondaries_.emplace(*renderer_, desktop_->hub());
        return {};
    }

    std::expected<void, std::string> run(const AppCreator& create) {
        ImGui::SetCurrentContext(main_.gui);
        app_ = create(*this, renderer_->gpu());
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
                               std::vector<std::uint8_t> rgba, TextureScaling scaling) override {
        return renderer_->make_texture(std::move(name), width, height, std::move(rgba), scaling);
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

    void show_secondary(SecondaryWindow window) override {
        if (secondaries_) secondaries_->want(std::move(window));
    }

    std::vector<DisplayInfo> monitors() const override { return desktop_->monitors().monitors(); }

    void change_fonts(std::function<void()> change) override { font_changes_.push_back(std::move(change)); }

    void keep_keyboard_from(std::optional<int> process_id) override { desktop_->keep_keyboard_from(process_id); }

private:
    // Between frames, where the main window's atlas may change.
    void apply_font_changes() {
        if (font_changes_.empty()) return;
        make_main_current();
        // Before the first frame the renderer has no font texture yet; that frame makes it.
        const bool had_texture = ImGui::GetIO().Fonts->TexID != nullptr;
        for (auto& change : std::exchange(font_changes_, {})) change();
        if (had_texture) renderer_->remake_font_texture();
    }

    // The next time a frame or a wake falls due. What the window system does is heard as
    // events: nothing else is waited for.
    // The frame schedule's next deadline, or a secondary window's full-screen answer, whichever
    // comes first; each is in the future or served in the pass that finds it due.
    std::optional<Clock::time_point> next_deadline() const {
        std::optional<Clock::time_point> next = schedule_.next_deadline();
        if (const auto due = secondaries_->answer_due(); due && (!next || *due < *next)) next = due;
        return next;
    }

    // Between frames: what the desktop did since the last pass (desktop_watch.h).
    void follow_window_system() {
        if (desktop_->follow(*secondaries_, Clock::now())) monitors_changed();
    }

    void monitors_changed() {
        displays_changed_ = true;
        request_repaint();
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

    void handle(const SDL_Event& e) {
        const Clock::time_point arrived = observer_ ? Clock::now() : Clock::time_point{};
        // Input changes what the GUI shows; draw this frame and one more for it to settle. A
        // key's frame (a page turn) is not held back by the pacing of the frames before it.
        if (e.type == SDL_KEYDOWN) {
            schedule_.key_pressed(Clock::now());
        } else {
            keep_drawing();
        }
        if (e.type == SDL_DISPLAYEVENT && desktop_->sdl_displays_changed(*secondaries_)) monitors_changed();
        const RoutedEvent routed =
            route_event(e, main_, [this](Uint32 id) { return secondaries_->window_of(id); }, renderer_.get());
        if (routed.main_moved) desktop_->main_moved();
        if (observer_ && routed.window == &main_) {
            if (routed.key) timing_.keys.push_back({*routed.key, arrived});
            if (routed.motion && !timing_.first_motion) timing_.first_motion = arrived;
        }
    }

    // Draws the next frame and one more after it, for what it changes to show.
    void keep_drawing() { schedule_.keep_drawing(Clock::now()); }

    void frame() {
        // Requests that are due are served by this frame; later ones stay.
        const auto started = Clock::now();
        if (observer_) timing_.began = timing_.main.began = started;
        // Only an area changed: the frame is laid out whole but drawn and shown only there.
        const std::optional<AreaBounds> only =
            schedule_.begin_frame(started, !screenshot_wanted_ && renderer_->can_present_part());
        const bool displays_changed = std::exchange(displays_changed_, false);
        const bool capture = screenshot_wanted_;
        screenshot_wanted_ = false;
        secondaries_->clear_wanted();

        apply_font_changes();
        if (!main_.begin_frame()) keep_drawing();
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
        const bool unseen = !main_.shown();
        if (!unseen && window_shows_next_frame()) request_repaint();
        ImGui::Render();
        if (observer_) timing_.main.laid_out = Clock::now();
        if (input.close_requested) closing_ = true;
        if (close_after_frame_) closing_ = true;
        // The room's picture first: the audience window is drawn and shown before the desk.
        if (!secondaries_->draw(desktop_->monitors(), desktop_->main_monitor(), observer_ ? &timing_ : nullptr)) {
            keep_drawing();
        }
        make_main_current();
        std::optional<Screenshot> shot;
        if (unseen) {
            screenshot_wanted_ = screenshot_wanted_ || capture;  // taken once it is shown again
        } else {
            shot = main_.draw_laid_out(*renderer_, WINDOW_BACKGROUND, capture,
                                       observer_ ? &timing_.main : nullptr, only);
            if (observer_) timing_.main_areas = renderer_->main_areas_drawn();
        }
        if (observer_) timing_.main.done = renderer_->finished(main_.window);
        if (shot) {
            pending_screenshot_ = std::move(shot);
            request_repaint();
        }
        sync_one_swap();
        make_main_current();
        schedule_.end_frame(started, Clock::now(), renderer_->take_synced_swap(), synced_refresh_period());
        if (observer_) report_timing();
    }

    // One swap a frame waits for the vertical blank: the audience window's while it is shown,
    // so that the room's picture never tears, else the main window's.
    void sync_one_swap() {
        const auto synced = synced_window(std::make_pair(main_.window, main_.gl), secondaries_->first_shown());
        renderer_->sync_swaps_of(synced.first, synced.second);
    }

    // Of the display that holds the synced window; 60 Hz where SDL does not know.
    Clock::duration synced_refresh_period() const {
        SDL_Window* window = renderer_->synced_window() ? renderer_->synced_window() : main_.window;
        SDL_DisplayMode mode{};
        const int display = SDL_GetWindowDisplayIndex(window);
        return refresh_period(display >= 0 && SDL_GetDesktopDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0);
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

    void make_main_current() {
        renderer_->make_main_current();
        ImGui::SetCurrentContext(main_.gui);
    }

    void teardown() {
        if (renderer_) renderer_->make_main_current();
        app_.reset();
        secondaries_.reset();
        desktop_.reset();
        main_.destroy_gui(renderer_.get());
        renderer_.reset();  // before the window its context was made for
        main_.gl = nullptr;
        if (main_.window) SDL_DestroyWindow(main_.window);
        main_.window = nullptr;
        if (sdl_started_) SDL_Quit();
        sdl_started_ = false;
    }

    NativeWindow main_;
    bool sdl_started_ = false;
    std::unique_ptr<GlRenderer> renderer_;  // from the main window's start to its end
    std::unique_ptr<ShellApp> app_;
    std::optional<DesktopWatch> desktop_;          // from the start
    std::optional<SecondaryWindows> secondaries_;  // with the desktop's hub, from the start
    bool displays_changed_ = false;                // since the last frame
    std::vector<std::function<void()>> font_changes_;
    FrameSchedule schedule_;
    std::optional<Screenshot> pending_screenshot_;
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
