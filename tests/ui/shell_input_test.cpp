// The window shell's input and timing on a real window: clicks that come and go between two
// frames are each taken and drawn without further input, and a wake between frames draws
// only when the application asks for a frame, and a frame asked for one area shows that area
// alone.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform_window/glx_present.h"
#include "platform_window/window_shell.h"
#include "support/scratch_dir.h"
#include "window_rig.h"

namespace pralune::test {
namespace {

using namespace std::chrono_literals;

constexpr int BAR_STEP = 40;  // the bar's width per click

// The width of the green bar on row 25 of a shot.
int bar_width(const platform::RgbaImage& shot) {
    return find_pixels(shot, Box{0, 25, 1000, 25}, [](auto r, auto g, auto b) { return r < 20 && g > 235 && b < 20; })
        .first;
}

struct ClickRun {
    int clicks_to_send = 1;
    std::atomic<bool> sent{false};      // the clicks went out; `window` is set
    std::atomic<bool> finished{false};  // the test has seen what it waited for, or gave up
    std::string window;
    int clicks = 0;  // as the button counted them
};

// Counts the clicks of a button and draws the count as a green bar, before the button, so
// that a click shows only in the frame after the one that took it, like a theme change.
// Once its window shows, it sends the clicks with xdotool from inside a frame: they all reach
// the shell together, between two frames. It asks for no frame of its own.
struct ClickApp final : platform::ShellApp {
    const PrivateDisplay& display;
    ClickRun& run;
    ClickApp(const PrivateDisplay& d, ClickRun& r) : display(d), run(r) {}

    void update(platform::FramePort& port, const platform::WindowInput&) override {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("clicks", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(10, 10), ImVec2(10.0f + BAR_STEP * run.clicks, 40),
                                                  IM_COL32(0, 255, 0, 255));
        ImGui::SetCursorScreenPos(ImVec2(200, 200));
        if (ImGui::Button("Click", ImVec2(120, 60))) ++run.clicks;
        ImGui::End();
        if (run.finished) {
            port.send_command(platform::ViewportCommand::Close);
            return;
        }
        if (run.sent) return;
        if (auto id = find_window(display, ::getpid(), "Click test")) {
            run.window = *id;
            EXPECT_TRUE(xdo(display, {"mousemove", "--window", *id, "260", "230", "click", "--repeat",
                                      std::to_string(run.clicks_to_send), "--delay", "0", "1"}));
        }
        run.sent = true;
    }
};

TEST(ShellInput, ClicksBetweenTwoFramesAreEachTakenAndDrawnWithoutFurtherInput) {
    for (const int clicks : {1, 2}) {
        SCOPED_TRACE(clicks == 1 ? "one click" : "a double click");
        PrivateDisplay display;
        if (!display.ready()) GTEST_SKIP() << "Xvfb is not available";
        ::setenv("DISPLAY", display.name().c_str(), 1);
        ScratchDir scratch;
        ClickRun run;
        run.clicks_to_send = clicks;
        bool shown = false;
        // Watches the screen while the shell runs on this thread; the pointer stays where
        // it clicked until the bar shows.
        std::thread watcher([&] {
            const auto until = std::chrono::steady_clock::now() + 60s;
            while (!run.sent && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
            if (run.sent && !run.window.empty()) {
                shown = wait_for_shot(display, run.window, scratch.path() / "shot.png",
                                      [&](const platform::RgbaImage& shot) { return bar_width(shot) == clicks * BAR_STEP; },
                                      30s);
            }
            run.finished = true;
            // Input wakes the frame that closes the window.
            if (!run.window.empty()) xdo(display, {"mousemove", "--window", run.window, "5", "5"});
        });
        platform::WindowOptions options;
        options.title = "Click test";
        auto ran = platform::run_window_shell(options, [&](platform::FramePort&, const platform::GpuInfo&) {
            return std::unique_ptr<platform::ShellApp>(std::make_unique<ClickApp>(display, run));
        });
        watcher.join();
        ASSERT_TRUE(ran) << ran.error();
        ASSERT_FALSE(run.window.empty());
        EXPECT_TRUE(shown) << "the bar never showed " << clicks << " click(s)";
        EXPECT_EQ(run.clicks, clicks);
    }
}

// Asks for a wake every 50 ms, ten times, and for a frame on every second wake only. What
// it saw outlives it: the shell destroys the app before it returns.
struct WakeApp final : platform::ShellApp {
    int& wakes;
    std::vector<int>& frames;  // the wakes served before each frame
    WakeApp(int& w, std::vector<int>& f) : wakes(w), frames(f) {}
    void update(platform::FramePort& port, const platform::WindowInput& input) override {
        if (frames.empty()) port.request_wake_at(input.now + 50ms);
        frames.push_back(wakes);
        if (wakes == 10) port.send_command(platform::ViewportCommand::Close);
    }
    void wake(platform::FramePort& port, std::chrono::steady_clock::time_point now) override {
        ++wakes;
        if (wakes % 2 == 0) port.request_repaint();
        if (wakes < 10) port.request_wake_at(now + 50ms);
    }
};

TEST(ShellInput, AWakeDrawsAFrameOnlyWhenTheApplicationAsksForOne) {
    PrivateDisplay display;
    if (!display.ready()) GTEST_SKIP() << "Xvfb is not available";
    ::setenv("DISPLAY", display.name().c_str(), 1);
    int wakes = 0;
    std::vector<int> frames;
    platform::WindowOptions options;
    options.title = "Wake test";
    auto ran = platform::run_window_shell(options, [&](platform::FramePort&, const platform::GpuInfo&) {
        return std::unique_ptr<platform::ShellApp>(std::make_unique<WakeApp>(wakes, frames));
    });
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(wakes, 10);
    for (const int asked : {2, 4, 6, 8, 10}) {
        EXPECT_NE(std::find(frames.begin(), frames.end(), asked), frames.end()) << "no frame after wake " << asked;
    }
    // After the wakes that asked for nothing no frame came, but for a late window-system
    // event (map, focus) on a loaded machine.
    const auto unasked = std::count_if(frames.begin(), frames.end(), [](int w) { return w % 2 == 1; });
    EXPECT_LE(unasked, 2);
}

struct AreaRun {
    std::atomic<int> stage{0};          // 0: red | blue; 1: green | yellow
    std::atomic<bool> finished{false};
    std::atomic<bool> can_show_part{false};
    std::atomic<bool> stage_one_drawn{false};
    std::atomic<bool> go{false};  // the first picture is on screen
};

// Its left half and right half in the colours of its stage. It wakes every 50 ms until the
// first picture is seen, then moves to the next stage and asks for a frame of the left half alone.
struct AreaApp final : platform::ShellApp {
    AreaRun& run;
    bool first = true;
    explicit AreaApp(AreaRun& r) : run(r) {}
    void update(platform::FramePort& port, const platform::WindowInput& input) override {
        if (first) {
            SDL_Window* window = SDL_GL_GetCurrentWindow();
            const auto x = platform::X11State::of(window);
            run.can_show_part = x && platform::GlxPresent::for_window(*x, platform::x11_window_of(window)).can_copy_part();
            port.request_wake_at(input.now + 100ms);
            first = false;
        }
        const ImVec2 size = ImGui::GetIO().DisplaySize;
        const bool later = run.stage > 0;
        ImDrawList* dl = ImGui::GetBackgroundDrawList();
        dl->AddRectFilled(ImVec2(0, 0), ImVec2(size.x / 2, size.y), later ? IM_COL32(0, 255, 0, 255) : IM_COL32(255, 0, 0, 255));
        dl->AddRectFilled(ImVec2(size.x / 2, 0), size, later ? IM_COL32(255, 255, 0, 255) : IM_COL32(0, 0, 255, 255));
        if (later) run.stage_one_drawn = true;
        if (run.finished) port.send_command(platform::ViewportCommand::Close);
    }
    void wake(platform::FramePort& port, std::chrono::steady_clock::time_point now) override {
        if (!run.go) {
            port.request_wake_at(now + 50ms);
            return;
        }
        run.stage = 1;
        const ImVec2 size = ImGui::GetIO().DisplaySize;
        port.request_repaint_area(platform::WindowArea{0, 0, size.x / 2, size.y});
    }
};

TEST(ShellInput, AFrameOfOneAreaShowsThatAreaAlone) {
    PrivateDisplay display;
    if (!display.ready()) GTEST_SKIP() << "Xvfb is not available";
    ::setenv("DISPLAY", display.name().c_str(), 1);
    AreaRun run;
    ScratchDir scratch;
    constexpr std::array<int, 3> GREEN{0, 255, 0}, BLUE{0, 0, 255}, YELLOW{255, 255, 0};
    bool left_alone = false, whole_after_input = false;
    std::thread watcher([&] {
        const auto window = find_window(display, ::getpid(), "Area test");
        if (window) {
            const auto png = scratch.path() / "shot.png";
            run.go = wait_for_shot(display, *window, png, [&](const platform::RgbaImage& shot) {
                return pixel_at(shot, 100, 400) == std::array<int, 3>{255, 0, 0} && pixel_at(shot, 1100, 400) == BLUE;
            });
            // The left half changes with no input; the right half keeps the first frame's picture.
            left_alone = run.go && wait_for_shot(display, *window, png, [&](const platform::RgbaImage& shot) {
                return run.stage_one_drawn && pixel_at(shot, 100, 400) == GREEN;
            });
            if (left_alone && run.can_show_part) {
                const auto shot = grab_window(display, *window, png);
                left_alone = shot && pixel_at(*shot, 1100, 400) == BLUE;
                if (shot && !left_alone) {
                    const auto c = pixel_at(*shot, 1100, 400);
                    std::cerr << "right half " << c[0] << " " << c[1] << " " << c[2] << "\n";
                }
            }
            // Input brings a whole frame.
            xdo(display, {"mousemove", "--window", *window, "5", "5"});
            whole_after_input = wait_for_shot(display, *window, png, [&](const platform::RgbaImage& shot) {
                return pixel_at(shot, 1100, 400) == YELLOW && pixel_at(shot, 100, 400) == GREEN;
            });
        }
        run.finished = true;
        if (window) xdo(display, {"mousemove", "--window", *window, "9", "9"});
    });
    platform::WindowOptions options;
    options.title = "Area test";
    auto ran = platform::run_window_shell(options, [&](platform::FramePort&, const platform::GpuInfo&) {
        return std::unique_ptr<platform::ShellApp>(std::make_unique<AreaApp>(run));
    });
    watcher.join();
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_TRUE(left_alone) << "the left half did not change alone";
    EXPECT_TRUE(whole_after_input);
    // Without it the area's frame was a whole frame: what was checked is that it showed.
    if (!run.can_show_part) {
        GTEST_SKIP() << "the driver has no sub-buffer copy (GLX_MESA_copy_sub_buffer): whole frames were drawn, "
                        "so the area alone could not be checked";
    }
}

}  // namespace
}  // namespace pralune::test
