// The window shell itself: two native windows drawn in one pass with shared textures, a
// screenshot handed to a later frame, key presses routed to the window that has them, a
// close request, and the opaque image draw; a GL context per window, of which one waits for
// the vertical blank: the audience window's while it is shown, else the main window's.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <cstdlib>

#include "platform_window/opaque_image.h"
#include "platform_window/window_shell.h"
#include "support/scratch_dir.h"
#include "window_rig.h"

// Every swap interval the shell asks for, with the GL context current when it asks. Xvfb's
// GLX (and the dummy Xorg's) has no swap control: the interval they report is always 0.
struct IntervalAsk {
    SDL_GLContext context;
    int interval;
};
static std::vector<IntervalAsk>& interval_asks() {
    static std::vector<IntervalAsk> asks;
    return asks;
}
extern "C" int SDL_GL_SetSwapInterval(int interval) {
    using Real = int (*)(int);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "SDL_GL_SetSwapInterval"));
    interval_asks().push_back({SDL_GL_GetCurrentContext(), interval});
    return real ? real(interval) : -1;
}
// The GL context current at each window's last swap: the one its frames are drawn with.
static std::vector<std::pair<SDL_Window*, SDL_GLContext>>& swaps() {
    static std::vector<std::pair<SDL_Window*, SDL_GLContext>> seen;
    return seen;
}
extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    using Real = void (*)(SDL_Window*);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    swaps().emplace_back(window, SDL_GL_GetCurrentContext());
    if (real) real(window);
}

namespace pralune::test {
namespace {

using namespace std::chrono_literals;

// What the app saw; outlives the app, which the shell destroys before it returns.
struct Seen {
    std::optional<platform::Screenshot> shot;
    std::vector<platform::Key> second_keys;
    bool second_grabbed = false;
    bool sent_keys = false;
};

struct TwoWindowApp final : platform::ShellApp {
    const PrivateDisplay& display;
    ScratchDir& scratch;
    Seen& seen;
    int frames = 0;
    std::optional<std::chrono::steady_clock::time_point> began;
    platform::TextureHandle red;

    TwoWindowApp(const PrivateDisplay& d, ScratchDir& s, Seen& out) : display(d), scratch(s), seen(out) {}

    void update(platform::FramePort& port, const platform::WindowInput& input) override {
        ++frames;
        if (!began) began = input.now;
        if (!red) {
            // Opaque red.
            std::vector<std::uint8_t> px(8 * 8 * 4);
            for (std::size_t i = 0; i < px.size(); i += 4) {
                px[i] = 255;
                px[i + 3] = 255;
            }
            red = port.make_texture("red", 8, 8, std::move(px));
        }
        if (input.screenshot) seen.shot = input.screenshot;
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(100, 100));
        ImGui::Begin("main", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::Image(red->gui_id(), ImVec2(60, 60));
        ImGui::End();

        platform::SecondaryWindow second;
        second.key = "second";
        second.title = "Second window";
        second.left = 0;
        second.top = 0;
        second.width = 300;
        second.height = 100;
        auto texture = red;
        second.draw = [this, texture](const platform::WindowInput& in) {
            for (const auto& press : in.keys_pressed) seen.second_keys.push_back(press.key);
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            ImGui::Begin("audience", nullptr, ImGuiWindowFlags_NoDecoration);
            ImGui::Image(texture->gui_id(), ImGui::GetContentRegionAvail());
            ImGui::End();
        };
        port.show_secondary(std::move(second));

        if (frames == 5) {
            port.send_command(platform::ViewportCommand::Screenshot);
            if (auto id = find_window(display, ::getpid(), "Second window", 30s)) {
                const auto path = scratch.path() / "second.png";
                seen.second_grabbed = run_on_display(display, {std::string(PRALUNE_TEST_PROGRAMS) + "/x11_grab",
                                                          path.string(), *id})
                                     .has_value();
                seen.sent_keys = run_on_display(display, {"xdotool", "windowfocus", "--sync", *id, "key", "Right"}).has_value();
            }
        }
        if (input.now - *began < std::chrono::seconds(30) && (!seen.shot || seen.second_keys.empty())) {
            port.request_repaint_after(10ms);
        } else {
            port.send_command(platform::ViewportCommand::Close);
        }
    }
};

TEST(WindowShell, TwoWindowsShareTexturesKeysGoToTheirWindowAndTheScreenshotArrivesLater) {
    PrivateDisplay display;
    if (!display.ready()) GTEST_SKIP() << "Xvfb is not available";
    ::setenv("DISPLAY", display.name().c_str(), 1);
    ScratchDir scratch;
    Seen seen;
    platform::WindowOptions options;
    options.title = "Shell test";
    auto ran = platform::run_window_shell(options, [&](platform::FramePort&, const platform::GpuInfo& gpu) {
        EXPECT_FALSE(gpu.renderer.empty());
        // Xvfb's Mesa renderer is llvmpipe, and its driver says so: not accelerated.
        if (gpu.renderer.starts_with("llvmpipe")) {
            EXPECT_TRUE(gpu.driver && !gpu.driver->accelerated);
        }
        return std::unique_ptr<platform::ShellApp>(std::make_unique<TwoWindowApp>(display, scratch, seen));
    });
    ASSERT_TRUE(ran) << ran.error();

    ASSERT_TRUE(seen.shot);
    const platform::Screenshot& shot = *seen.shot;
    EXPECT_EQ(shot.width, 1268u);
    EXPECT_EQ(shot.height, 844u);
    // The texture drawn at the top-left of the main window; rows run top to bottom.
    const auto red = find_pixels(platform::RgbaImage{shot.rgba, shot.width, shot.height}, Box{0, 0, 120, 120},
                                 [](auto r, auto g, auto b) { return r > 240 && g < 15 && b < 15; });
    EXPECT_GT(red.first, 2500);
    EXPECT_LT(red.second.top, 20);

    ASSERT_TRUE(seen.second_grabbed);
    const auto second = read_png(scratch.path() / "second.png");
    ASSERT_TRUE(second);
    const auto second_red = find_pixels(*second, Box{0, 0, 299, 99}, [](auto r, auto g, auto b) {
        return r > 240 && g < 15 && b < 15;
    });
    EXPECT_GT(second_red.first, 300 * 100 / 2);  // the shared texture fills the second window

    ASSERT_TRUE(seen.sent_keys);
    EXPECT_NE(std::find(seen.second_keys.begin(), seen.second_keys.end(), platform::Key::ArrowRight),
              seen.second_keys.end());
}

// Records its frames; asks for a repaint 300 ms after the first, another 1 s after that,
// and closes on that one, saying that it did.
struct IdleApp final : platform::ShellApp {
    std::vector<std::chrono::steady_clock::time_point>& frames;
    bool& closed_on_second_repaint;
    int stage = 0;
    IdleApp(std::vector<std::chrono::steady_clock::time_point>& f, bool& closed)
        : frames(f), closed_on_second_repaint(closed) {}
    void update(platform::FramePort& port, const platform::WindowInput& input) override {
        frames.push_back(input.now);
        const auto since_first = input.now - frames.front();
        if (stage == 0) {
            stage = 1;
            port.request_repaint_after(300ms);
        } else if (stage == 1 && since_first >= 300ms) {
            stage = 2;
            port.request_repaint_after(1000ms);
        } else if (stage == 2 && since_first >= 1300ms) {
            closed_on_second_repaint = true;
            port.send_command(platform::ViewportCommand::Close);
        }
    }
};

TEST(WindowShell, IdleWindowSleepsUntilARepaintFallsDue) {
    PrivateDisplay display;
    if (!display.ready()) GTEST_SKIP() << "Xvfb is not available";
    ::setenv("DISPLAY", display.name().c_str(), 1);
    std::vector<std::chrono::steady_clock::time_point> frames;
    bool closed_on_second_repaint = false;
    platform::WindowOptions options;
    options.title = "Idle test";
    auto ran = platform::run_window_shell(options, [&](platform::FramePort&, const platform::GpuInfo&) {
        return std::unique_ptr<platform::ShellApp>(std::make_unique<IdleApp>(frames, closed_on_second_repaint));
    });
    ASSERT_TRUE(ran) << ran.error();
    ASSERT_GE(frames.size(), 3u);
    // The run ends on the app's close, which comes only with the second repaint once it is due.
    EXPECT_TRUE(closed_on_second_repaint) << "the shell ended before the second repaint came";
    const auto first = frames.front();
    // Between the delayed frames the loop sleeps. A late window-system event (map, focus)
    // may still wake it once or twice on a loaded machine; a loop that spins draws dozens.
    const auto between = std::count_if(frames.begin(), frames.end(), [&](auto t) {
        return t - first > 450ms && t - first < 1250ms;
    });
    EXPECT_LE(between, 2);
    EXPECT_LT(frames.size(), 15u);
}

// Steps a second window through option changes: each stage holds its options until its
// check passes on the display, then the next stage begins.
struct OptionsRun {
    struct Stage {
        const char* name;
        platform::SecondaryWindow options;
        std::function<bool()> done;
    };
    std::vector<Stage> stages;
    std::string failed_stage;
    int draws = 0;
};

struct OptionsApp final : platform::ShellApp {
    OptionsRun& run;
    std::size_t stage = 0;
    std::optional<std::chrono::steady_clock::time_point> stage_began;

    explicit OptionsApp(OptionsRun& r) : run(r) {}

    void update(platform::FramePort& port, const platform::WindowInput& input) override {
        if (!stage_began) stage_began = input.now;
        if (stage < run.stages.size() && run.stages[stage].done()) {
            ++stage;
            stage_began = input.now;
        } else if (stage < run.stages.size() && input.now - *stage_began > 30s) {
            run.failed_stage = run.stages[stage].name;
            stage = run.stages.size();
        }
        if (stage >= run.stages.size()) {
            port.send_command(platform::ViewportCommand::Close);
            return;
        }
        platform::SecondaryWindow window = run.stages[stage].options;
        window.key = "second";
        window.title = "Options test second";
        window.draw = [this](const platform::WindowInput&) {
            ++run.draws;
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            ImGui::Begin("content", nullptr, ImGuiWindowFlags_NoDecoration);
            ImGui::End();
        };
        port.show_secondary(std::move(window));
        port.request_repaint_after(20ms);
    }
};

platform::SecondaryWindow placed(int left, int top, int width, int height, bool fullscreen, std::uint64_t content) {
    platform::SecondaryWindow w;
    w.left = left;
    w.top = top;
    w.width = width;
    w.height = height;
    w.fullscreen = fullscreen;
    w.decorated = !fullscreen;
    w.content = content;
    return w;
}

TEST(WindowShell, SecondWindowLeavesTheFocusAppliesOnlyChangesAndRedrawsOnlyForNewContent) {
    PrivateDisplay display({"-screen", "0", "1920x1080x24", "-screen", "1", "1280x720x24", "+xinerama"});
    if (!display.ready()) GTEST_SKIP() << "Xvfb is not available";
    ::setenv("DISPLAY", display.name().c_str(), 1);
    OptionsRun run;
    std::string second, main;
    std::optional<std::string> focus;
    int rest_frames = 0, draws_at_rest_start = 0, draws_at_rest_end = 0;
    std::optional<WindowGeometry> at_rest;
    auto geometry_is = [&](WindowGeometry want) {
        return [&, want] { return window_geometry(display, second) == want; };
    };
    run.stages = {
        {"opens where it is asked", placed(100, 50, 640, 360, false, 1),
         [&] {
             const auto id = find_window(display, ::getpid(), "Options test second", 1s);
             const auto main_id = find_window(display, ::getpid(), "Options test$", 1s);
             if (!id || !main_id) return false;
             second = *id;
             main = *main_id;
             focus = run_on_display(display, {"xdotool", "getwindowfocus"});
             return window_geometry(display, second) == WindowGeometry{100, 50, 640, 360};
         }},
        {"moved by someone else", placed(100, 50, 640, 360, false, 1),
         [&] { return run_on_display(display, {"xdotool", "windowmove", "--sync", second, "400", "420"}).has_value(); }},
        // Unchanged options are not applied again, and unchanged content is not drawn again.
        {"at rest", placed(100, 50, 640, 360, false, 1),
         [&] {
             ++rest_frames;
             if (rest_frames == 10) draws_at_rest_start = run.draws;
             if (rest_frames < 40) return false;
             draws_at_rest_end = run.draws;
             at_rest = window_geometry(display, second);
             return true;
         }},
        {"new content is drawn", placed(100, 50, 640, 360, false, 2),
         [&] { return run.draws > draws_at_rest_end; }},
        {"follows a new place and size", placed(700, 300, 800, 450, false, 2), geometry_is({700, 300, 800, 450})},
        {"full screen", placed(700, 300, 800, 450, true, 2), geometry_is({0, 0, 1920, 1080})},
        {"back to a window at another place", placed(200, 100, 640, 360, false, 2), geometry_is({200, 100, 640, 360})},
    };
    platform::WindowOptions options;
    options.title = "Options test";
    auto ran = platform::run_window_shell(options, [&](platform::FramePort&, const platform::GpuInfo&) {
        return std::unique_ptr<platform::ShellApp>(std::make_unique<OptionsApp>(run));
    });
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(run.failed_stage, "");
    ASSERT_TRUE(focus);
    EXPECT_EQ(std::stoul(*focus), std::stoul(main));  // the main window kept the keyboard
    ASSERT_TRUE(at_rest);
    EXPECT_EQ(at_rest->left, 400);
    EXPECT_EQ(at_rest->top, 420);
    // 30 frames of the main window; the second window at most redraws for a late event.
    EXPECT_LE(draws_at_rest_end - draws_at_rest_start, 2);
}

// Draws an opaque picture of sharp detail at several scales twice, with ImGui::Image in the
// top row and with opaque_image in the bottom one, each under a translucent bar, and keeps
// the screenshot of that frame.
struct OpaqueImageApp final : platform::ShellApp {
    static constexpr int TOP = 10, BOTTOM = 420;
    static constexpr std::array<float, 5> SCALES{0.5f, 0.985f, 1.0f, 1.5f, 2.37f};
    std::optional<platform::Screenshot>& shot;
    std::optional<platform::OpaqueDraw>& opaque;
    platform::TextureHandle picture;
    int frames = 0;
    OpaqueImageApp(std::optional<platform::Screenshot>& out, std::optional<platform::OpaqueDraw>& o) : shot(out), opaque(o) {}

    static int column(std::size_t i) {
        int x = 10;
        for (std::size_t k = 0; k < i; ++k) x += static_cast<int>(64 * SCALES[k]) + 20;
        return x;
    }

    void update(platform::FramePort& port, const platform::WindowInput& input) override {
        ++frames;
        if (!picture) {
            std::vector<std::uint8_t> px(64 * 48 * 4);
            std::uint32_t seed = 12345;
            for (std::size_t i = 0; i < px.size(); i += 4) {
                for (int c = 0; c < 3; ++c) {
                    seed = seed * 1664525u + 1013904223u;
                    px[i + c] = static_cast<std::uint8_t>(seed >> 24);
                }
                px[i + 3] = 255;
            }
            picture = port.make_texture("opaque", 64, 48, std::move(px));
            opaque = picture->opaque();
        }
        if (input.screenshot) shot = input.screenshot;
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("opaque", nullptr, ImGuiWindowFlags_NoDecoration);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        for (std::size_t i = 0; i < SCALES.size(); ++i) {
            const ImVec2 size(64 * SCALES[i], 48 * SCALES[i]);
            for (const int top : {TOP, BOTTOM}) {
                const ImVec2 at(static_cast<float>(column(i)), static_cast<float>(top));
                ImGui::SetCursorScreenPos(at);
                if (top == TOP) {
                    ImGui::Image(picture->gui_id(), size);
                } else {
                    platform::opaque_image(*picture, size, SCALES[i] >= 1.0f);
                }
                dl->AddRectFilled(at, ImVec2(at.x + size.x, at.y + size.y / 2), IM_COL32(0, 0, 255, 128));
            }
        }
        ImGui::End();
        if (frames == 3) port.send_command(platform::ViewportCommand::Screenshot);
        if (shot || frames > 200) {
            port.send_command(platform::ViewportCommand::Close);
        } else {
            port.request_repaint();
        }
    }
};

TEST(WindowShell, OpaqueImageGivesTheSamePixelsAsTheBlendedTrilinearDraw) {
    PrivateDisplay display;
    if (!display.ready()) GTEST_SKIP() << "Xvfb is not available";
    ::setenv("DISPLAY", display.name().c_str(), 1);
    std::optional<platform::Screenshot> shot;
    std::optional<platform::OpaqueDraw> opaque;
    bool llvmpipe = false;
    platform::WindowOptions options;
    options.title = "Opaque image test";
    auto ran = platform::run_window_shell(options, [&](platform::FramePort&, const platform::GpuInfo& gpu) {
        llvmpipe = gpu.renderer.starts_with("llvmpipe");
        return std::unique_ptr<platform::ShellApp>(std::make_unique<OpaqueImageApp>(shot, opaque));
    });
    ASSERT_TRUE(ran) << ran.error();
    ASSERT_TRUE(shot);
    ASSERT_TRUE(opaque);  // every pixel of the picture is opaque
    if (llvmpipe) {
        EXPECT_NE(opaque->full_level_sampler, 0u);  // its OpenGL has sampler objects
    }
    const auto pixel = [&](int x, int y) {
        const std::size_t at = (std::size_t(y) * shot->width + std::size_t(x)) * 4;
        return std::array<std::uint8_t, 3>{shot->rgba[at], shot->rgba[at + 1], shot->rgba[at + 2]};
    };
    for (std::size_t i = 0; i < OpaqueImageApp::SCALES.size(); ++i) {
        const int w = static_cast<int>(64 * OpaqueImageApp::SCALES[i]) + 2;
        const int h = static_cast<int>(48 * OpaqueImageApp::SCALES[i]) + 2;
        int differing = 0;
        for (int y = -1; y < h; ++y) {
            for (int x = -1; x < w; ++x) {
                const int left = OpaqueImageApp::column(i) + x;
                if (pixel(left, OpaqueImageApp::TOP + y) != pixel(left, OpaqueImageApp::BOTTOM + y)) ++differing;
            }
        }
        EXPECT_EQ(differing, 0) << "scale " << OpaqueImageApp::SCALES[i];
    }
}

// The last swap interval asked for with `context` current: the one that holds.
std::optional<int> last_ask(SDL_GLContext context) {
    std::optional<int> interval;
    for (const auto& ask : interval_asks()) {
        if (ask.context == context) interval = ask.interval;
    }
    return interval;
}

// The GL context each window's frames are drawn with, and the swap interval each context holds
// in three states: the main window alone, the audience window shown beside it, and neither
// shown (the main window hidden, no audience window) with frames still asked for.
struct ContextApp final : platform::ShellApp {
    struct Drawn {
        SDL_GLContext context = nullptr;
        int frames = 0;
    };
    enum class State { MainOnly, AudienceShown, BothHidden };
    struct Intervals {
        std::optional<int> main, second;
    };
    Drawn& main;
    Drawn& second;
    std::array<Intervals, 3>& held;
    platform::TextureHandle picture;
    State state = State::MainOnly;
    int state_frames = 0;
    ContextApp(Drawn& m, Drawn& s, std::array<Intervals, 3>& h) : main(m), second(s), held(h) {}

    void update(platform::FramePort& port, const platform::WindowInput& input) override {
        if (!picture) picture = port.make_texture("picture", 4, 4, std::vector<std::uint8_t>(4 * 4 * 4, 255));
        main = {SDL_GL_GetCurrentContext(), main.frames + 1};
        // The other window's: its frames are drawn with its own context current.
        for (const auto& [window, context] : swaps()) {
            if (window != SDL_GL_GetCurrentWindow()) second.context = context;
        }
        // What the frames before this one left.
        held[static_cast<int>(state)] = {last_ask(main.context), last_ask(second.context)};
        ++state_frames;
        if (state == State::MainOnly && state_frames > 3) next(State::AudienceShown);
        if (state == State::AudienceShown && second.frames >= 3) {
            next(State::BothHidden);
            SDL_HideWindow(SDL_GL_GetCurrentWindow());
        }
        if (state == State::AudienceShown) show_second(port);
        static constexpr auto LIMIT = std::chrono::seconds(30);
        if (!began) began = input.now;
        if ((state == State::BothHidden && state_frames > 3) || input.now - *began > LIMIT) {
            port.send_command(platform::ViewportCommand::Close);
        } else {
            port.request_repaint();
        }
    }
    void next(State s) {
        state = s;
        state_frames = 0;
    }
    void show_second(platform::FramePort& port) {
        platform::SecondaryWindow window;
        window.key = "second";
        window.title = "Second window";
        window.width = 640;
        window.height = 360;
        auto texture = picture;
        window.draw = [this, texture](const platform::WindowInput&) {
            ++second.frames;
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::Begin("picture", nullptr, ImGuiWindowFlags_NoDecoration);
            ImGui::Image(texture->gui_id(), ImVec2(64, 64));
            ImGui::End();
        };
        port.show_secondary(std::move(window));
    }
    std::optional<std::chrono::steady_clock::time_point> began;
};

TEST(WindowShell, EachWindowHasItsOwnContextAndOneSwapWaitsForTheVerticalBlank) {
    PrivateDisplay display;
    if (!display.ready()) GTEST_SKIP() << "Xvfb is not available";
    ::setenv("DISPLAY", display.name().c_str(), 1);
    interval_asks().clear();
    swaps().clear();
    ContextApp::Drawn main, second;
    std::array<ContextApp::Intervals, 3> held;
    platform::WindowOptions options;
    options.title = "Context test";
    auto ran = platform::run_window_shell(options, [&](platform::FramePort&, const platform::GpuInfo&) {
        return std::unique_ptr<platform::ShellApp>(std::make_unique<ContextApp>(main, second, held));
    });
    ASSERT_TRUE(ran) << ran.error();
    ASSERT_GE(second.frames, 3);
    EXPECT_NE(main.context, nullptr);
    EXPECT_NE(second.context, nullptr);
    EXPECT_NE(main.context, second.context);
    using State = ContextApp::State;
    const auto& alone = held[static_cast<int>(State::MainOnly)];
    EXPECT_EQ(alone.main, 1) << "the main window alone";
    const auto& beside = held[static_cast<int>(State::AudienceShown)];
    EXPECT_EQ(beside.main, 0) << "the audience window shown: the main window swaps without waiting";
    EXPECT_EQ(beside.second, 1) << "the audience window's swap waits";
    const auto& hidden = held[static_cast<int>(State::BothHidden)];
    EXPECT_EQ(hidden.main, 1) << "no audience window: the main window's again";
}

TEST(WindowShell, UnpremultipliesOnlyPartlyTransparentPixelsAndTellsWhetherAllAreOpaque) {
    std::vector<std::uint8_t> px{255, 0, 0, 255, 0, 0, 0, 0, 64, 32, 0, 128};
    EXPECT_FALSE(platform::unpremultiply_rgba(px));
    EXPECT_EQ(px, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 0, 0, 128, 64, 0, 128}));
    // Opaque only when no pixel lets anything through, a fully transparent one included.
    std::vector<std::uint8_t> opaque{255, 0, 0, 255, 1, 2, 3, 255};
    EXPECT_TRUE(platform::unpremultiply_rgba(opaque));
    std::vector<std::uint8_t> hole{255, 0, 0, 255, 0, 0, 0, 0};
    EXPECT_FALSE(platform::unpremultiply_rgba(hole));
}

}  // namespace
}  // namespace pralune::test
