#pragma once
// A desktop of two monitors for window tests: Xorg with the dummy video driver (monitor 0 at
// 0,0 1920 x 1080, monitor 1 at 1920,0 1280 x 1024), with or without openbox, an EWMH window
// manager, on it. Each test starts its own, on a display number the server picks.
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "window_rig.h"

namespace pralune::test {

struct MonitorArea {
    int left = 0, top = 0, width = 0, height = 0;
};
inline constexpr MonitorArea MONITOR_0{0, 0, 1920, 1080};
inline constexpr MonitorArea MONITOR_1{1920, 0, 1280, 1024};

class TwoMonitorDesktop {
public:
    TwoMonitorDesktop(const std::filesystem::path& scratch, bool window_manager)
        : log_(scratch / "xorg.log"),
          display_(XServerCommand{{"Xorg", "-config", std::string(PRALUNE_SOURCE_DIR) + "/tests/support/two-monitors.xorg.conf",
                                   "-noreset", "-nolisten", "tcp", "-logfile", log_.string()}}) {
        if (!display_.ready()) {
            unavailable_ = "Xorg with the dummy video driver did not start (it needs xserver-xorg-core and "
                       "xserver-xorg-video-dummy, which scripts/setup.sh installs, and may need root)" + log_errors();
            return;
        }
        if (window_manager) start_openbox(scratch);
    }
    ~TwoMonitorDesktop() {
        if (!openbox_) return;
        // A window manager gone during the test changed the desktop the test checked.
        if (const auto state = openbox_->try_wait(); !state || *state) {
            ADD_FAILURE() << "openbox ended during the test" << (state ? "" : ": " + state.error());
            return;
        }
        stop_openbox();
    }
    TwoMonitorDesktop(const TwoMonitorDesktop&) = delete;
    TwoMonitorDesktop& operator=(const TwoMonitorDesktop&) = delete;

    // Why Xorg cannot run here (no root, not installed); empty when it runs.
    const std::string& unavailable() const { return unavailable_; }
    // Why the window manager asked for is not running; empty when it runs or none was asked for.
    const std::string& failure() const { return failure_; }
    const PrivateDisplay& display() const { return display_; }

    // openbox ended, as a crashed or replaced window manager ends.
    void stop_openbox() {
        if (!openbox_) return;
        ::kill(openbox_->pid(), SIGTERM);
        openbox_->sleep_until_exit(std::chrono::seconds(5));
        openbox_->kill();
        openbox_.reset();
    }
    // Started (again) on the running desktop; failure() says why it did not.
    void start_openbox(const std::filesystem::path& scratch) {
        platform::SpawnOptions o;
        o.argv = {"openbox", "--sm-disable"};
        o.search_path = true;
        o.stdout_mode = platform::ChildOutput::Discard;
        o.stderr_mode = platform::ChildOutput::Discard;
        // Its own configuration folder: the user's openbox settings stay out of the tests.
        o.extra_env = {display_.env(), "XDG_CONFIG_HOME=" + (scratch / "config").string()};
        auto child = platform::ChildProcess::spawn(o);
        if (!child) {
            failure_ = "openbox did not start (scripts/setup.sh installs it): " + child.error();
            return;
        }
        openbox_.emplace(std::move(*child));
        // It runs once it names its check window on the root window.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            if (auto out = run_on_display(display_, {"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
                out && out->find("window id #") != std::string::npos) {
                return;
            }
            auto done = openbox_->try_wait();
            if (!done || *done) break;
            openbox_->sleep_until_exit(std::chrono::milliseconds(50));
        }
        failure_ = "openbox did not take the display within 30 s";
    }

private:

    // The server's own error lines, for the skip message.
    std::string log_errors() const {
        std::ifstream in(log_);
        std::ostringstream errors;
        for (std::string line; std::getline(in, line);) {
            if (line.find("(EE)") != std::string::npos) errors << "\n  " << line;
        }
        return errors.str();
    }

    std::filesystem::path log_;
    PrivateDisplay display_;
    std::optional<platform::ChildProcess> openbox_;
    std::string unavailable_;
    std::string failure_;
};

// Every write of the window manager's state of one window (`_NET_WM_STATE`), one entry a
// write, in order: true where the window is full screen. xprop reads the state when it hears
// of a write, so a quick change and back may show as the same state twice, never the state
// in between: a write after the change, and the state now, tell what happened.
class WindowStateSpy {
public:
    WindowStateSpy(const PrivateDisplay& display, const std::string& window) {
        platform::SpawnOptions o;
        o.argv = {"stdbuf", "-oL", "xprop", "-spy", "-id", window, "_NET_WM_STATE"};
        o.search_path = true;
        o.stdout_mode = platform::ChildOutput::Capture;
        o.stderr_mode = platform::ChildOutput::Discard;
        o.extra_env = {display.env()};
        auto child = platform::ChildProcess::spawn(o);
        if (!child) {
            failure_ = "xprop -spy did not start: " + child.error();
            return;
        }
        spy_.emplace(std::move(*child));
    }
    ~WindowStateSpy() {
        if (spy_) spy_->kill();
    }
    WindowStateSpy(const WindowStateSpy&) = delete;
    WindowStateSpy& operator=(const WindowStateSpy&) = delete;

    // Why the spy is not running; empty when it runs.
    const std::string& failure() const { return failure_; }
    std::vector<bool> states() {
        std::vector<bool> seen;
        if (!spy_) return seen;
        (void)spy_->try_wait();
        std::istringstream lines(spy_->captured_stdout());
        for (std::string line; std::getline(lines, line);) seen.push_back(line.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos);
        return seen;
    }

private:
    std::optional<platform::ChildProcess> spy_;
    std::string failure_;
};

}  // namespace pralune::test
