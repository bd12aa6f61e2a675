#pragma once
// Window tests on a private X display: each test starts its own Xvfb, so windows, focus and
// the pointer of tests running in parallel never meet.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/png_codec.h"
#include "platform/process.h"
#include "platform/whole_file.h"

namespace pralune::test {

class PrivateDisplay {
public:
    PrivateDisplay() {
        for (int attempt = 0; attempt < 40 && !server_; ++attempt) {
            const int n = 300 + static_cast<int>((::getpid() * 7 + attempt * 13) % 600);
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
                std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) {
                continue;
            }
            platform::SpawnOptions o;
            o.argv = {"Xvfb", ":" + std::to_string(n), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"};
            o.search_path = true;
            o.stdout_mode = platform::ChildOutput::Discard;
            o.stderr_mode = platform::ChildOutput::Discard;
            auto child = platform::ChildProcess::spawn(o);
            if (!child) return;  // no Xvfb at all
            for (int i = 0; i < 100; ++i) {
                if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) break;
                auto done = child->try_wait();
                if (!done || *done) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
            // Another test may have started a server on the same number a moment earlier:
            // the display is ours only when the lock names our server.
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) && lock_owner(n) == child->pid()) {
                server_.emplace(std::move(*child));
                display_ = ":" + std::to_string(n);
            } else {
                child->kill();
            }
        }
    }
    ~PrivateDisplay() {
        if (!server_) return;
        // Asked to end, the server removes its socket and lock; killed, it would leave them
        // behind and use up the display numbers.
        ::kill(server_->pid(), SIGTERM);
        for (int i = 0; i < 100; ++i) {
            auto done = server_->try_wait();
            if (!done || *done) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        server_->kill();
    }
    bool ready() const { return server_.has_value(); }
    const std::string& name() const { return display_; }
    std::string env() const { return "DISPLAY=" + display_; }

private:
    // The process id written in the display's lock file.
    static std::optional<int> lock_owner(int n) {
        auto bytes = platform::read_whole_file("/tmp/.X" + std::to_string(n) + "-lock");
        if (!bytes) return std::nullopt;
        const std::string text(bytes->begin(), bytes->end());
        const auto digits = text.find_first_of("0123456789");
        if (digits == std::string::npos) return std::nullopt;
        return std::atoi(text.c_str() + digits);
    }

    std::optional<platform::ChildProcess> server_;
    std::string display_;
};

// Ends the program a test started on every way out of the test, so that a failed
// assertion leaves no program behind.
class EndsWithTest {
public:
    explicit EndsWithTest(platform::ChildProcess& child) : child_(child) {}
    ~EndsWithTest() { child_.kill(); }
    EndsWithTest(const EndsWithTest&) = delete;
    EndsWithTest& operator=(const EndsWithTest&) = delete;

private:
    platform::ChildProcess& child_;
};

// Runs a tool on the display to its end; gives its standard output, or nothing on failure.
inline std::optional<std::string> run_on_display(const PrivateDisplay& display, std::vector<std::string> argv) {
    platform::SpawnOptions o;
    o.argv = std::move(argv);
    o.search_path = true;
    o.stdout_mode = platform::ChildOutput::Capture;
    o.stderr_mode = platform::ChildOutput::Discard;
    o.extra_env = {display.env()};
    auto ran = platform::run_capture(std::move(o));
    if (!ran || !ran->first.code || *ran->first.code != 0) return std::nullopt;
    return ran->second;
}

// Waits for a child's end; nothing when it outlives the timeout (it is killed then).
inline std::optional<int> wait_exit(platform::ChildProcess& child, std::chrono::seconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        auto done = child.try_wait();
        if (!done) return std::nullopt;
        if (*done) return (*done)->code ? *(*done)->code : 128 + (*done)->signal.value_or(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    child.kill();
    return std::nullopt;
}

// The window of process `pid` whose name starts with `prefix`, once it is visible.
inline std::optional<std::string> find_window(const PrivateDisplay& display, int pid, const std::string& prefix,
                                              std::chrono::seconds timeout = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        if (auto out = run_on_display(display, {"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid),
                                                "--name", "^" + prefix})) {
            const std::string id = out->substr(0, out->find('\n'));
            if (!id.empty()) return id;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::nullopt;
}

inline std::optional<platform::RgbaImage> read_png(const std::filesystem::path& path) {
    auto bytes = platform::read_whole_file(path);
    if (!bytes) return std::nullopt;
    auto image = platform::decode_png_rgba(*bytes);
    if (!image) return std::nullopt;
    return std::move(*image);
}

// Starts the program on the display with its state in `scratch`/state and a fake curl. With
// `keep_output` the program's standard error and output are captured together; the shell
// execs the program, so the process id stays the program's.
inline std::expected<platform::ChildProcess, std::string> start_program(const PrivateDisplay& display,
                                                                        const std::filesystem::path& scratch,
                                                                        std::vector<std::string> args,
                                                                        std::vector<std::string> env = {},
                                                                        bool keep_output = false) {
    platform::SpawnOptions o;
    if (keep_output) o.argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1"};
    o.argv.push_back(std::string(PRALUNE_BUILD_DIR) + "/pralune");
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.stdout_mode = keep_output ? platform::ChildOutput::Capture : platform::ChildOutput::Discard;
    o.stderr_mode = platform::ChildOutput::Discard;
    o.extra_env = {display.env(), "PRALUNE_NO_MESSAGE_BOX=1", "BRISQUEL_STATE_DIR=" + (scratch / "state").string(),
                   std::string("BRISQUEL_CURL=") + PRALUNE_TEST_PROGRAMS + "/fake_curl",
                   "FAKE_CURL_ARGS=" + (scratch / "curl_args.txt").string()};
    o.extra_env.insert(o.extra_env.end(), env.begin(), env.end());
    return platform::ChildProcess::spawn(o);
}

// xdotool with these arguments on the display; false when it fails.
inline bool xdo(const PrivateDisplay& display, std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return run_on_display(display, std::move(args)).has_value();
}

// A screenshot of one window, through `png`.
inline std::optional<platform::RgbaImage> grab_window(const PrivateDisplay& display, const std::string& window,
                                                      const std::filesystem::path& png) {
    if (!run_on_display(display, {std::string(PRALUNE_TEST_PROGRAMS) + "/x11_grab", png.string(), window})) {
        return std::nullopt;
    }
    return read_png(png);
}

// Grabs the window until `seen` holds for a shot; false when it never does within `timeout`.
template <class Seen>
bool wait_for_shot(const PrivateDisplay& display, const std::string& window, const std::filesystem::path& png, Seen seen,
                   std::chrono::seconds timeout = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    do {
        if (auto shot = grab_window(display, window, png); shot && seen(*shot)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; empty when right < left
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// Pixels inside `area` for which `match` holds: their count and bounding box.
template <class Match>
std::pair<int, Box> find_pixels(const platform::RgbaImage& image, Box area, Match match) {
    int count = 0;
    Box found{area.right + 1, area.bottom + 1, -1, -1};
    for (int y = std::max(0, area.top); y <= std::min<int>(area.bottom, static_cast<int>(image.height) - 1); ++y) {
        for (int x = std::max(0, area.left); x <= std::min<int>(area.right, static_cast<int>(image.width) - 1); ++x) {
            const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
            if (!match(p[0], p[1], p[2])) continue;
            ++count;
            found.left = std::min(found.left, x);
            found.top = std::min(found.top, y);
            found.right = std::max(found.right, x);
            found.bottom = std::max(found.bottom, y);
        }
    }
    return {count, found};
}

}  // namespace pralune::test
