// X errors the program survives: each is logged once and the failing request's caller goes
// on, in the shell too; a trap hands the errors of its own requests to its caller, replies
// or not; a window manager whose check window is gone counts as not running.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>

#include "platform/log.h"
#include "platform_window/window_shell.h"
#include "platform_window/x11_errors.h"
#include "platform_window/x11_window_manager.h"
#include "window_rig.h"

// Last: Xlib's macros (None, Success) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform_window/x11_state.h"

namespace pralune::test {
namespace {

// What was logged while it lives, one record a line.
class CapturedLog {
public:
    std::string text() const {
        std::string all;
        for (const auto& line : capture_.lines()) all += line + "\n";
        return all;
    }
    int lines() const { return static_cast<int>(capture_.lines().size()); }

private:
    platform::LogCapture capture_;
};

// An Xlib connection of the test's own to a private display; Xlib's handler, which ends
// the process, is put back afterwards.
class XConnection : public ::testing::Test {
public:  // for the cases' lambdas
    PrivateDisplay display;
    Display* x = nullptr;

    void SetUp() override {
        if (!display.ready()) GTEST_SKIP() << "Xvfb is not available";
        x = XOpenDisplay(display.name().c_str());
        ASSERT_NE(x, nullptr);
    }
    void TearDown() override {
        XSetErrorHandler(nullptr);
        if (x) XCloseDisplay(x);
    }
    Window root() const { return DefaultRootWindow(x); }
    Window live_window() { return XCreateSimpleWindow(x, root(), 0, 0, 1, 1, 0, 0, 0); }
    // An id the server knew as a window and knows no more.
    Window gone_window() {
        const Window w = live_window();
        XDestroyWindow(x, w);
        XSync(x, False);
        return w;
    }
    void set_window_property(Window on, const char* name, Window value) {
        XChangeProperty(x, on, XInternAtom(x, name, False), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
    }
    bool read_property(Window on) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(x, on, XA_WM_NAME, 0, 16, False, AnyPropertyType, &type, &format, &count,
                                              &after, &data);
        if (data) XFree(data);
        return status == Success;
    }
};

TEST_F(XConnection, EachErrorIsLoggedOnceAndTheProgramGoesOn) {
    CapturedLog log;
    platform::log_x_errors();
    const Window gone = gone_window();
    // A request with a reply fails at once; one without a reply reports its error later.
    EXPECT_FALSE(read_property(gone));
    XMapWindow(x, gone);
    XSync(x, False);
    EXPECT_TRUE(read_property(root()));
    const std::string text = log.text();
    EXPECT_EQ(log.lines(), 2) << text;
    std::ostringstream id;
    id << "0x" << std::hex << gone;
    for (const char* part : {"BadWindow", "X_GetProperty", "X_MapWindow", "[pralune::x11]"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << " is not in: " << text;
    }
    EXPECT_NE(text.find(id.str()), std::string::npos) << text;
}

// A request of the shell's own connection on a window that is gone, from a frame: SDL's
// handlers, set around its own requests while it made the window and its context, left the
// shell's in place.
struct GoneWindowApp final : platform::ShellApp {
    Window gone;
    bool& went_on;
    GoneWindowApp(Window w, bool& on) : gone(w), went_on(on) {}
    void update(platform::FramePort& port, const platform::WindowInput&) override {
        if (const auto x = platform::X11State::of(SDL_GL_GetCurrentWindow())) {
            XMapWindow(x->display, gone);
            XSync(x->display, False);
            went_on = true;
        }
        port.send_command(platform::ViewportCommand::Close);
    }
};

TEST_F(XConnection, TheShellLogsAnErrorOfItsOwnConnectionAndGoesOn) {
    CapturedLog log;
    ::setenv("DISPLAY", display.name().c_str(), 1);
    bool went_on = false;
    platform::WindowOptions options;
    options.title = "X error test";
    const Window gone = gone_window();
    auto ran = platform::run_window_shell(options, [&](platform::FramePort&, const platform::GpuInfo&) {
        return std::unique_ptr<platform::ShellApp>(std::make_unique<GoneWindowApp>(gone, went_on));
    });
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_TRUE(went_on);
    EXPECT_NE(log.text().find("X_MapWindow"), std::string::npos) << log.text();
}

TEST_F(XConnection, ATrapGivesTheErrorsOfItsOwnRequestsAlone) {
    CapturedLog log;  // no handler installed before: the trap keeps the process alive itself
    struct Case {
        const char* name;
        std::function<void(XConnection&, Window gone)> before;  // outside the trap
        std::function<void(XConnection&, Window gone)> inside;
        const char* error;  // a part of the trap's error; null: no error
    };
    const Case cases[] = {
        {"live windows", nullptr, [](XConnection& t, Window) { t.read_property(t.live_window()); }, nullptr},
        {"a read of a window that is gone", nullptr, [](XConnection& t, Window gone) { t.read_property(gone); },
         "X_GetProperty"},
        {"a change without a reply", nullptr,
         [](XConnection& t, Window gone) { t.set_window_property(gone, "WM_TRANSIENT_FOR", gone); }, "X_ChangeProperty"},
        // A request without a reply, still unsent when the trap opens.
        {"an error before the trap", [](XConnection& t, Window gone) { XMapWindow(t.x, gone); },
         [](XConnection& t, Window) { t.read_property(t.root()); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Window gone = gone_window();
        if (c.before) c.before(*this, gone);
        platform::XErrorTrap trap(x);
        c.inside(*this, gone);
        const auto result = trap.result();
        if (!c.error) {
            EXPECT_TRUE(result) << result.error();
        } else {
            ASSERT_FALSE(result);
            EXPECT_NE(result.error().find(c.error), std::string::npos) << result.error();
            EXPECT_NE(result.error().find("BadWindow"), std::string::npos) << result.error();
        }
    }
    // Nested: the inner trap takes its error; the outer one sees its own requests alone.
    platform::XErrorTrap outer(x);
    {
        platform::XErrorTrap inner(x);
        read_property(gone_window());
        EXPECT_FALSE(inner.result());
    }
    read_property(root());
    EXPECT_TRUE(outer.result());
    EXPECT_EQ(log.lines(), 4) << log.text();  // every error logged all the same
}

TEST_F(XConnection, AWindowManagerWhoseCheckWindowIsGoneIsNotRunning) {
    CapturedLog log;
    ::setenv("DISPLAY", display.name().c_str(), 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("check", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    const auto state = platform::X11State::of(window);
    ASSERT_TRUE(state);
    struct Case {
        const char* name;
        std::function<void(XConnection&)> set_up;
        bool running;
    };
    const Case cases[] = {
        {"no check window named", [](XConnection& t) { XDeleteProperty(t.x, t.root(), XInternAtom(t.x, "_NET_SUPPORTING_WM_CHECK", False)); },
         false},
        {"a check window that names itself",
         [](XConnection& t) {
             const Window check = t.live_window();
             t.set_window_property(check, "_NET_SUPPORTING_WM_CHECK", check);
             t.set_window_property(t.root(), "_NET_SUPPORTING_WM_CHECK", check);
         },
         true},
        {"a window that does not name itself",
         [](XConnection& t) { t.set_window_property(t.root(), "_NET_SUPPORTING_WM_CHECK", t.live_window()); }, false},
        {"a window that is gone",
         [](XConnection& t) { t.set_window_property(t.root(), "_NET_SUPPORTING_WM_CHECK", t.gone_window()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set_up(*this);
        XSync(x, False);
        EXPECT_EQ(platform::window_manager_running(*state), c.running);
    }
    EXPECT_NE(log.text().find("X_GetProperty"), std::string::npos) << log.text();
    SDL_DestroyWindow(window);
    SDL_Quit();
}

}  // namespace
}  // namespace pralune::test
