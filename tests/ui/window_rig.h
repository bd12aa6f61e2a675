#pragma once
// Window tests on a private X display: each test starts its own Xvfb, so windows, focus and
// the pointer of tests running in parallel never meet.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/png_codec.h"
#include "platform/process.h"
#include "platform/whole_file.h"
#include "support/proc_file.h"

namespace pralune::test {

// An X server started by the program that runs it: `argv` is the server and its arguments.
struct XServerCommand {
    std::vector<std::string> argv;
};

class PrivateDisplay {
public:
    // The server picks a free display itself and names it on standard output once it
    // listens: tests of this run or of another checkout never race for a number, and the
    // lock a killed server left behind does not block one.
    // `screens`: the server's screen arguments.
    explicit PrivateDisplay(std::vector<std::string> screens = {"-screen", "0", "1920x1080x24"})
        : PrivateDisplay(xvfb(std::move(screens))) {}
    // Any server that takes -displayfd, which is given to it first.
    explicit PrivateDisplay(XServerCommand server) {
        platform::SpawnOptions o;
        o.argv = {server.argv.at(0), "-displayfd", "1"};
        o.argv.insert(o.argv.end(), server.argv.begin() + 1, server.argv.end());
        o.search_path = true;
        o.stdout_mode = platform::ChildOutput::Capture;
        o.stderr_mode = platform::ChildOutput::Discard;
        auto child = platform::ChildProcess::spawn(o);
        if (!child) return;  // no such server at all
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            auto done = child->try_wait();
            if (!done || *done) return;
            const std::string& out = child->captured_stdout();
            if (const auto eol = out.find('\n'); eol != std::string::npos) {
                display_ = ":" + out.substr(0, eol);
                server_.emplace(std::move(*child));
                return;
            }
            child->sleep_until_exit(std::chrono::milliseconds(30));
        }
        child->kill();
    }
    // SIGTERM lets the server remove its lock and socket. A server that ended before took
    // every window of the test with it: the test fails, saying so.
    ~PrivateDisplay() {
        if (!server_) return;
        if (const std::string text = lost(); !text.empty()) {
            ADD_FAILURE() << text;
            return;
        }
        ::kill(server_->pid(), SIGTERM);
        server_->sleep_until_exit(std::chrono::seconds(5));
        server_->kill();
    }
    bool ready() const { return server_.has_value(); }
    // Empty while the server runs; else how it ended, for a failure's text.
    std::string lost() const {
        if (!server_) return "no X server was started";
        const auto state = server_->try_wait();
        if (state && !*state) return "";
        if (!state) return "the X server on " + display_ + " cannot be asked how it is: " + state.error();
        const auto& end = **state;
        return "the X server on " + display_ + " ended during the test (" +
               (end.code ? "exit code " + std::to_string(*end.code) : "signal " + std::to_string(end.signal.value_or(0))) +
               "): the programs on it lost their display";
    }
    const std::string& name() const { return display_; }
    std::string env() const { return "DISPLAY=" + display_; }

private:
    static XServerCommand xvfb(std::vector<std::string> screens) {
        XServerCommand command{{"Xvfb"}};
        command.argv.insert(command.argv.end(), screens.begin(), screens.end());
        // -noreset: a server resets when its last client leaves, and drops a client that
        // connects at that moment: a program starting while the test's tools come and go
        // (xdotool looking for its window) would find no display.
        command.argv.insert(command.argv.end(), {"-noreset", "-nolisten", "tcp"});
        return command;
    }

    // mutable: asking how the server is reaps it once it ended.
    mutable std::optional<platform::ChildProcess> server_;
    std::string display_;
};

// The processes below `pid` that run now (the players, dialogs and helpers the program
// started, and theirs), from /proc.
inline std::vector<int> descendants_of(int pid) {
    std::vector<std::pair<int, int>> parent_of;  // (pid, parent)
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = read_proc_file(entry.path() / "stat");
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        int parent = 0;
        if (rest >> state >> parent) parent_of.emplace_back(std::stoi(name), parent);
    }
    std::vector<int> found{pid};
    for (std::size_t i = 0; i < found.size(); ++i) {
        for (const auto& [child, parent] : parent_of) {
            if (parent == found[i]) found.push_back(child);
        }
    }
    found.erase(found.begin());
    return found;
}

// Ends the program and every process it started: the program leaves a running player alone
// when it ends, and a test ends what it started. Stopped first, so that it starts nothing
// more meanwhile.
inline void kill_with_children(platform::ChildProcess& program) {
    if (const auto running = program.try_wait(); running && !*running && ::kill(program.pid(), SIGSTOP) == 0) {
        for (const int pid : descendants_of(program.pid())) ::kill(pid, SIGKILL);
    }
    program.kill();
}

// Ends the program a test started, and what it started, on every way out of the test, so
// that a failed assertion leaves no program behind.
class EndsWithTest {
public:
    explicit EndsWithTest(platform::ChildProcess& child) : child_(child) {}
    ~EndsWithTest() { kill_with_children(child_); }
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
    o.extra_env = {display.env(), "LC_ALL=C.UTF-8"};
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

// Starts the program on the display with its state folder and a fake curl in `scratch`.
// With `keep_output` the program's standard error and output are captured together; the
// shell execs the program, so the process id stays the program's.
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

// The window of process `pid` whose name starts with `prefix`, once it is visible.
inline std::optional<std::string> find_window(const PrivateDisplay& display, int pid, const std::string& prefix,
                                              std::chrono::seconds timeout = std::chrono::seconds(30)) {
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

struct WindowGeometry {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const WindowGeometry&) const = default;
};

// Where a window is on the root window and its size, as xwininfo reports them.
inline std::optional<WindowGeometry> window_geometry(const PrivateDisplay& display, const std::string& id) {
    const auto out = run_on_display(display, {"xwininfo", "-id", id});
    if (!out) return std::nullopt;
    auto field = [&](const std::string& name) -> std::optional<int> {
        const auto at = out->find(name);
        if (at == std::string::npos) return std::nullopt;
        return std::atoi(out->c_str() + at + name.size());
    };
    const auto l = field("Absolute upper-left X:"), t = field("Absolute upper-left Y:"), w = field("Width:"),
               h = field("Height:");
    if (!l || !t || !w || !h) return std::nullopt;
    return WindowGeometry{*l, *t, *w, *h};
}

inline std::optional<platform::RgbaImage> read_png(const std::filesystem::path& path) {
    auto bytes = platform::read_whole_file(path);
    if (!bytes) return std::nullopt;
    auto image = platform::decode_png_rgba(*bytes);
    if (!image) return std::nullopt;
    return std::move(*image);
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
                   std::chrono::seconds timeout = std::chrono::seconds(30)) {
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

// Places in the 1268 x 844 main window (Inter): the status strip; the central slide area
// beside the playlist and the presenter desk; the desk; with the preferences open, their tab
// bar and where a tab's content shows.
constexpr Box STRIP{0, 0, 1267, 35};
constexpr Box SLIDE_AREA{292, 200, 898, 790};
constexpr Box DESK_AREA{905, 165, 1262, 790};
constexpr Box TAB_BAR{850, 205, 1267, 282};
constexpr Box TAB_CONTENT{850, 290, 1267, 788};

// Pixel tests.
inline bool near(std::uint8_t a, int b, int tolerance = 12) { return std::abs(int(a) - b) <= tolerance; }
inline bool white(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return r >= 250 && g >= 250 && b >= 250; }
inline bool black(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return r <= 6 && g <= 6 && b <= 6; }
// Pixels of the one colour within `tolerance`.
inline auto colour(int r, int g, int b, int tolerance = 6) {
    return [=](std::uint8_t pr, std::uint8_t pg, std::uint8_t pb) {
        return std::abs(pr - r) <= tolerance && std::abs(pg - g) <= tolerance && std::abs(pb - b) <= tolerance;
    };
}

// `box`, in the pixels of the window at `at`, in the root window's pixels.
inline Box on_root(Box box, const WindowGeometry& at) {
    return {at.left + box.left, at.top + box.top, at.left + box.right, at.top + box.bottom};
}

// The red, green and blue of the pixel at (x, y).
inline std::array<int, 3> pixel_at(const platform::RgbaImage& image, int x, int y) {
    const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2]};
}

// The RGBA bytes of `box` (inside `image`), row by row.
inline std::vector<std::uint8_t> crop(const platform::RgbaImage& image, Box box) {
    std::vector<std::uint8_t> out;
    for (int y = box.top; y <= box.bottom; ++y) {
        const auto* row = &image.pixels[(static_cast<std::size_t>(y) * image.width + box.left) * 4];
        out.insert(out.end(), row, row + box.width() * 4);
    }
    return out;
}

// Moves to (x, y) and clicks in one go, then waits (`timeout` at most) for a picture of the
// window where `seen` holds, with no more input: the window must show what the click did by
// itself, as it must for a quick click.
template <class Seen>
bool click_still_and_see(const PrivateDisplay& display, const std::string& window, int x, int y,
                         const std::filesystem::path& png, Seen seen, std::chrono::seconds timeout = std::chrono::seconds(30)) {
    if (!xdo(display, {"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"})) return false;
    return wait_for_shot(display, window, png, seen, timeout);
}

// Clicks at (x, y) in the window, then waits until `watched` (away from the target, so that
// hovering it does not count) shows the click's effect. The pointer stays on the target,
// moving by one pixel to wake the frames that finish the click: a move away at once could,
// on a busy machine, come before the frame that reads the click. Those moves are input, so
// a click that shows only after more input passes here; click_still_and_see catches that.
inline bool click_and_wait(const PrivateDisplay& display, const std::string& window, int x, int y, Box watched,
                           const std::filesystem::path& png, std::chrono::seconds timeout = std::chrono::seconds(30)) {
    const auto before = grab_window(display, window, png);
    if (!before || !xdo(display, {"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"})) {
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
        if (auto shot = grab_window(display, window, png); shot && crop(*shot, watched) != crop(*before, watched)) return true;
        if (!xdo(display, {"mousemove", "--window", window, std::to_string(x + 1 - i % 2), std::to_string(y)})) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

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

// The white page in `area` (the whole picture when none) has this width to height.
inline auto page_of_aspect(double aspect, std::optional<Box> area = std::nullopt) {
    return [=](const platform::RgbaImage& shot) {
        const Box page = find_pixels(shot, area.value_or(Box{0, 0, int(shot.width) - 1, int(shot.height) - 1}), white).second;
        return page.height() > 500 && std::abs(double(page.width()) / page.height() - aspect) < 0.03;
    };
}

// Processor time the process used so far (user and system), in clock ticks.
inline std::optional<long> cpu_ticks(int pid) {
    const std::string text = read_proc_file("/proc/" + std::to_string(pid) + "/stat");
    const auto end_of_name = text.rfind(')');
    if (end_of_name == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(end_of_name + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

// The ticks an idle program may use in `span`: the status figures' strip once a second, about
// ten times as dear under AddressSanitizer (a tenth of a second in 3 s, three quarters there).
inline long idle_ticks_allowed(std::chrono::seconds span = std::chrono::seconds(3)) {
#if defined(__SANITIZE_ADDRESS__)
    return ::sysconf(_SC_CLK_TCK) * 3 / 4 * span.count() / 3;
#else
    return ::sysconf(_SC_CLK_TCK) / 10 * span.count() / 3;
#endif
}

// Processor time a process uses over `span`, in clock ticks. Nothing when it is gone.
inline std::optional<long> ticks_over(int pid, std::chrono::seconds span) {
    const auto before = cpu_ticks(pid);
    std::this_thread::sleep_for(span);
    const auto after = cpu_ticks(pid);
    if (!before || !after) return std::nullopt;
    return *after - *before;
}

// The ticks a program that should be idle uses in a spell of `span`. Its last frames may
// come late on a busy machine, so up to `tries` spells are measured until one uses
// `allowed` at most; a program that keeps drawing uses more in every one. Nothing when the
// process is gone.
inline std::optional<long> quiet_spell_ticks(int pid, long allowed, std::chrono::seconds span = std::chrono::seconds(3),
                                            int tries = 10) {
    long used = 0;
    for (int i = 0; i < tries; ++i) {
        const auto spent = ticks_over(pid, span);
        if (!spent) return std::nullopt;
        used = *spent;
        if (used <= allowed) break;
    }
    return used;
}

}  // namespace pralune::test
