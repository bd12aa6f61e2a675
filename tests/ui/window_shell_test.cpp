// The window shell itself: two native windows drawn in one pass with shared textures, a
// screenshot handed to a later frame, key presses routed to the window that has them, and
// a close request.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>

#include "platform_window/window_shell.h"
#include "support/scratch_dir.h"
#include "window_rig.h"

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
    platform::TextureHandle red;

    TwoWindowApp(const PrivateDisplay& d, ScratchDir& s, Seen& out) : display(d), scratch(s), seen(out) {}

    void update(platform::FramePort& port, const platform::WindowInput& input) override {
        ++frames;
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
            seen.second_keys.insert(seen.second_keys.end(), in.keys_pressed.begin(), in.keys_pressed.end());
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            ImGui::Begin("audience", nullptr, ImGuiWindowFlags_NoDecoration);
            ImGui::Image(texture->gui_id(), ImGui::GetContentRegionAvail());
            ImGui::End();
        };
        port.show_secondary(std::move(second));

        if (frames == 5) {
            port.send_command(platform::ViewportCommand::Screenshot);
            if (auto id = find_window(display, ::getpid(), "Second window", 5s)) {
                const auto path = scratch.path() / "second.png";
                seen.second_grabbed = run_on_display(display, {std::string(PRALUNE_TEST_PROGRAMS) + "/x11_grab",
                                                          path.string(), *id})
                                     .has_value();
                seen.sent_keys = run_on_display(display, {"xdotool", "windowfocus", "--sync", *id, "key", "Right"}).has_value();
            }
        }
        if (frames < 400 && (!seen.shot || seen.second_keys.empty())) {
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
// and closes on that one.
struct IdleApp final : platform::ShellApp {
    std::vector<std::chrono::steady_clock::time_point>& frames;
    int stage = 0;
    explicit IdleApp(std::vector<std::chrono::steady_clock::time_point>& f) : frames(f) {}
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
            port.send_command(platform::ViewportCommand::Close);
        }
    }
};

TEST(WindowShell, IdleWindowSleepsUntilARepaintFallsDue) {
    PrivateDisplay display;
    if (!display.ready()) GTEST_SKIP() << "Xvfb is not available";
    ::setenv("DISPLAY", display.name().c_str(), 1);
    std::vector<std::chrono::steady_clock::time_point> frames;
    platform::WindowOptions options;
    options.title = "Idle test";
    auto ran = platform::run_window_shell(options, [&](platform::FramePort&, const platform::GpuInfo&) {
        return std::unique_ptr<platform::ShellApp>(std::make_unique<IdleApp>(frames));
    });
    ASSERT_TRUE(ran) << ran.error();
    ASSERT_GE(frames.size(), 3u);
    const auto first = frames.front();
    EXPECT_GE(frames.back() - first, 1300ms);
    // Between the delayed frames the loop sleeps. A late window-system event (map, focus)
    // may still wake it once or twice on a loaded machine; a loop that spins draws dozens.
    const auto between = std::count_if(frames.begin(), frames.end(), [&](auto t) {
        return t - first > 450ms && t - first < 1250ms;
    });
    EXPECT_LE(between, 2);
    EXPECT_LT(frames.size(), 15u);
}

TEST(WindowShell, UnpremultipliesOnlyPartlyTransparentPixels) {
    std::vector<std::uint8_t> px{255, 0, 0, 255, 0, 0, 0, 0, 64, 32, 0, 128};
    platform::unpremultiply_rgba(px);
    EXPECT_EQ(px, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 0, 0, 128, 64, 0, 128}));
}

}  // namespace
}  // namespace pralune::test
