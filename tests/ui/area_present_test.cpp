// A frame asked for one area of the main window, on each kind of context SDL can make on
// X11: the area shows its new picture on both; only a GLX context that can copy a part of
// its back buffer shows that area alone, an EGL one (SDL_VIDEO_X11_FORCE_EGL=1) shows the
// whole frame.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "platform_window/glx_present.h"
#include "platform_window/window_shell.h"
#include "support/scoped_env.h"
#include "support/scratch_dir.h"
#include "window_rig.h"

// Last: Xlib's macros (None, Success) would break the headers above.
#include <X11/Xlib.h>

extern "C" struct __GLXcontextRec* glXGetCurrentContext();
extern "C" const char* glXQueryExtensionsString(Display* display, int screen);

namespace pralune::test {
namespace {

using namespace std::chrono_literals;
using Colour = std::array<int, 3>;
constexpr Colour BLUE{0, 0, 255}, YELLOW{255, 255, 0}, RED{255, 0, 0}, GREEN{0, 255, 0}, MAGENTA{255, 0, 255};

// The context current on this thread, as its own library sees it.
struct ContextKind {
    bool glx = false;
    bool egl = false;
};
// Mesa's EGL keeps allocations for the life of the process; once SDL closes EGL, nothing
// would hold them and the leak check would report them. Kept loaded, they stay reachable,
// as the sanitizer run keeps the GLX driver loaded for the same reason.
void keep_egl_loaded() {
    for (const char* name : {"libEGL.so.1", "libEGL_mesa.so.0", "libgbm.so.1"}) {
        if (void* library = ::dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) ::dlclose(library);
    }
}

ContextKind current_context_kind() {
    ContextKind kind;
    kind.glx = glXGetCurrentContext() != nullptr;
    // Only SDL loads EGL, and only for an EGL context.
    if (void* egl = ::dlopen("libEGL.so.1", RTLD_LAZY | RTLD_NOLOAD)) {
        using Current = void* (*)();
        if (auto current = reinterpret_cast<Current>(::dlsym(egl, "eglGetCurrentContext"))) kind.egl = current() != nullptr;
        ::dlclose(egl);
    }
    if (kind.egl) keep_egl_loaded();
    return kind;
}

bool glx_can_copy_a_part(const char* display_name) {
    Display* x = XOpenDisplay(display_name);
    if (!x) return false;
    const char* list = glXQueryExtensionsString(x, DefaultScreen(x));
    const bool has = list && std::strstr(list, "GLX_MESA_copy_sub_buffer");
    XCloseDisplay(x);
    return has;
}

struct AreaRun {
    std::atomic<bool> shown{false};     // the test saw the first picture
    std::atomic<bool> finished{false};  // the test saw what it waited for, or gave up
    std::atomic<bool> glx{false}, egl{false}, part_copy{false};
};

// The whole window blue; once the test has seen it, yellow, in a frame asked for the left
// half alone.
struct OneColourApp final : platform::ShellApp {
    AreaRun& run;
    bool first = true, asked = false;
    explicit OneColourApp(AreaRun& r) : run(r) {}
    void update(platform::FramePort& port, const platform::WindowInput& input) override {
        if (first) {
            const ContextKind kind = current_context_kind();
            run.glx = kind.glx;
            run.egl = kind.egl;
            SDL_Window* window = SDL_GL_GetCurrentWindow();
            const auto x = platform::X11State::of(window);
            run.part_copy = x && platform::GlxPresent::for_window(*x, platform::x11_window_of(window)).can_copy_part();
            port.request_wake_at(input.now + 50ms);
            first = false;
        }
        ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImGui::GetIO().DisplaySize,
                                                      asked ? IM_COL32(255, 255, 0, 255) : IM_COL32(0, 0, 255, 255));
        if (run.finished) port.send_command(platform::ViewportCommand::Close);
    }
    // Wakes draw nothing: they watch the test until it has seen the picture, and then until it is done.
    void wake(platform::FramePort& port, std::chrono::steady_clock::time_point now) override {
        if (run.finished) {
            port.request_repaint();
            return;
        }
        port.request_wake_at(now + 50ms);
        if (!run.shown || asked) return;
        asked = true;
        const ImVec2 size = ImGui::GetIO().DisplaySize;
        port.request_repaint_area(platform::WindowArea{0, 0, size.x / 2, size.y});
    }
};

TEST(AreaPresent, OnlyAGlxContextThatCanCopyAPartShowsTheAreaAlone) {
    PrivateDisplay display;
    if (!display.ready()) GTEST_SKIP() << "Xvfb is not available";
    ScopedEnv on_display("DISPLAY", display.name().c_str());
    const bool glx_copies = glx_can_copy_a_part(display.name().c_str());
    for (const bool force_egl : {false, true}) {
        SCOPED_TRACE(force_egl ? "SDL_VIDEO_X11_FORCE_EGL=1" : "GLX");
        ScopedEnv egl("SDL_VIDEO_X11_FORCE_EGL", force_egl ? "1" : "0");
        AreaRun run;
        ScratchDir scratch;
        const auto png = scratch.path() / "shot.png";
        bool area_changed = false;
        std::optional<Colour> rest;
        std::thread watcher([&] {
            if (const auto window = find_window(display, ::getpid(), "Area present test")) {
                run.shown = wait_for_shot(display, *window, png, [&](const platform::RgbaImage& shot) {
                    return pixel_at(shot, 100, 400) == BLUE && pixel_at(shot, 1100, 400) == BLUE;
                });
                area_changed = run.shown && wait_for_shot(display, *window, png, [&](const platform::RgbaImage& shot) {
                    if (pixel_at(shot, 100, 400) != YELLOW) return false;
                    rest = pixel_at(shot, 1100, 400);
                    return true;
                });
            }
            run.finished = true;
        });
        platform::WindowOptions options;
        options.title = "Area present test";
        auto ran = platform::run_window_shell(options, [&](platform::FramePort&, const platform::GpuInfo&) {
            return std::unique_ptr<platform::ShellApp>(std::make_unique<OneColourApp>(run));
        });
        watcher.join();
        ASSERT_TRUE(ran) << ran.error();
        if (force_egl && !run.egl) {
            std::cerr << "SDL made no EGL context here\n";
            continue;
        }
        EXPECT_EQ(run.glx, !force_egl);
        EXPECT_EQ(run.part_copy, !force_egl && glx_copies);
        EXPECT_TRUE(area_changed) << "the frame of the left half never showed";
        EXPECT_EQ(rest.value_or(Colour{-1, -1, -1}), run.part_copy ? BLUE : YELLOW) << "the right half: the area alone, or the whole frame";
    }
}

// Lays a magenta window over `window`, runs `while_covered` and takes the cover away; what
// `while_covered` gave.
// `while_covered` is given the root window's id and the window's place on it.
bool cover_window(const PrivateDisplay& display, unsigned long window,
                  const std::function<bool(const std::string& root, int left, int top)>& while_covered) {
    Display* x = XOpenDisplay(display.name().c_str());
    if (!x) return false;
    XWindowAttributes at{};
    ::Window child = 0;
    int left = 0, top = 0;
    bool shown = false;
    if (XGetWindowAttributes(x, window, &at) &&
        XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &left, &top, &child)) {
        XSetWindowAttributes cover_attrs{};
        cover_attrs.override_redirect = True;
        cover_attrs.background_pixel = 0xFF00FF;
        const ::Window cover = XCreateWindow(x, DefaultRootWindow(x), left, top, static_cast<unsigned>(at.width),
                                             static_cast<unsigned>(at.height), 0, CopyFromParent, InputOutput,
                                             CopyFromParent, CWOverrideRedirect | CWBackPixel, &cover_attrs);
        XMapRaised(x, cover);
        XSync(x, False);
        shown = while_covered(std::to_string(DefaultRootWindow(x)), left, top);
        XDestroyWindow(x, cover);
        XSync(x, False);
    }
    XCloseDisplay(x);
    return shown;
}

// Blue, with a red square on the left and a green one on the right; once the test has seen
// it, the left square turns yellow in a frame asked for whole, and two more frames are asked
// for that change nothing.
struct TwoSquaresApp final : platform::ShellApp {
    AreaRun& run;
    bool first = true;
    int repaints_after_turn = 2;
    std::atomic<bool>& turned;
    const std::atomic<bool>& covering;
    bool& record;  // the frame is the turn's or one after it, before the cover
    TwoSquaresApp(AreaRun& r, std::atomic<bool>& t, const std::atomic<bool>& c, bool& rec)
        : run(r), turned(t), covering(c), record(rec) {}
    void update(platform::FramePort& port, const platform::WindowInput& input) override {
        record = turned && !covering;
        if (first) {
            SDL_Window* window = SDL_GL_GetCurrentWindow();
            const auto x = platform::X11State::of(window);
            run.part_copy = x && platform::GlxPresent::for_window(*x, platform::x11_window_of(window)).can_copy_part();
            port.request_wake_at(input.now + 50ms);
            first = false;
        }
        ImDrawList* list = ImGui::GetBackgroundDrawList();
        list->AddRectFilled(ImVec2(0, 0), ImGui::GetIO().DisplaySize, IM_COL32(0, 0, 255, 255));
        list->AddRectFilled(ImVec2(100, 300), ImVec2(300, 500), turned ? IM_COL32(255, 255, 0, 255) : IM_COL32(255, 0, 0, 255));
        list->AddRectFilled(ImVec2(900, 300), ImVec2(1100, 500), IM_COL32(0, 255, 0, 255));
        if (run.finished) port.send_command(platform::ViewportCommand::Close);
    }
    void wake(platform::FramePort& port, std::chrono::steady_clock::time_point now) override {
        port.request_wake_at(now + 50ms);
        if (run.finished) port.request_repaint();
        if (turned && repaints_after_turn > 0) {
            --repaints_after_turn;
            port.request_repaint();
        }
        if (!run.shown || turned) return;
        turned = true;
        port.request_repaint();
    }
};

TEST(AreaPresent, AFrameAskedWholeIsDrawnAndShownOnlyWhereItChanged) {
    PrivateDisplay display;
    if (!display.ready()) GTEST_SKIP() << "Xvfb is not available";
    ScopedEnv on_display("DISPLAY", display.name().c_str());
    ScopedEnv glx("SDL_VIDEO_X11_FORCE_EGL", "0");
    AreaRun run;
    std::atomic<bool> turned{false};
    ScratchDir scratch;
    const auto png = scratch.path() / "shot.png";
    bool seen = false, covered = false, uncovered = false;
    std::atomic<bool> covering{false};
    std::atomic<int> recorded{0};
    std::thread watcher([&] {
        if (const auto window = find_window(display, ::getpid(), "Damage test")) {
            run.shown = wait_for_shot(display, *window, png, [&](const platform::RgbaImage& shot) {
                return pixel_at(shot, 200, 400) == RED && pixel_at(shot, 1000, 400) == GREEN;
            });
            const auto whole = [&](const platform::RgbaImage& shot) {
                return pixel_at(shot, 200, 400) == YELLOW && pixel_at(shot, 1000, 400) == GREEN &&
                       pixel_at(shot, 600, 400) == BLUE && pixel_at(shot, 50, 50) == BLUE;
            };
            seen = run.shown && wait_for_shot(display, *window, png, whole);
            // The turn's frame and the two after it first.
            for (const auto until = std::chrono::steady_clock::now() + 30s;
                 seen && recorded < 3 && std::chrono::steady_clock::now() < until;) {
                std::this_thread::sleep_for(20ms);
            }
            // Covered and uncovered (Xvfb keeps no picture under a window): the main window
            // draws its frame whole again, though the frame itself did not change.
            if (seen) {
                covering = true;
                covered = cover_window(display, std::strtoul(window->c_str(), nullptr, 0),
                                       [&](const std::string& root, int left, int top) {
                    return wait_for_shot(display, root, png, [&](const platform::RgbaImage& shot) {
                        return pixel_at(shot, left + 1000, top + 400) == MAGENTA;
                    });
                });
                uncovered = covered && wait_for_shot(display, *window, png, whole);
            }
        }
        run.finished = true;
    });
    // The frames drawn after the turn and before the cover, as the renderer drew them: in
    // how many areas alone.
    std::vector<std::optional<std::size_t>> after_turn;
    bool record = false;
    platform::WindowOptions options;
    options.title = "Damage test";
    options.frame_observer = [&](const platform::FrameTiming& timing) {
        if (!record || after_turn.size() >= 8) return;
        after_turn.push_back(timing.main_areas);
        ++recorded;
    };
    auto ran = platform::run_window_shell(options, [&](platform::FramePort&, const platform::GpuInfo&) {
        return std::unique_ptr<platform::ShellApp>(std::make_unique<TwoSquaresApp>(run, turned, covering, record));
    });
    watcher.join();
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_TRUE(seen) << "the window never showed the yellow square beside the green one";
    EXPECT_TRUE(covered) << "the cover never showed over the window";
    EXPECT_TRUE(uncovered) << "the window's picture did not come back whole once uncovered";
    ASSERT_GE(after_turn.size(), 3u);
    if (!run.part_copy) {
        std::cerr << "this GLX cannot show a part: every frame is drawn whole\n";
        return;
    }
    // The turn's frame drew the changed square alone; the frames after it changed nothing.
    EXPECT_EQ(after_turn.front(), std::optional<std::size_t>(1));
    for (std::size_t i = 1; i < after_turn.size(); ++i) {
        EXPECT_EQ(after_turn[i], std::optional<std::size_t>(0)) << "frame " << i << " after the turn";
    }
}

}  // namespace
}  // namespace pralune::test
