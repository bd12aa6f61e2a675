// Page turns as the operator and the audience see them: the real App in the window shell, a
// generated deck of 16:9 pages rendered 1920 wide, the audience window open on the second
// monitor, keys and pointer moves sent through XTest (xdotool). Each turn waits until the
// pages ahead are cached with their textures and the window is idle, then presses the key
// and times, from the press coming off the event queue, the end of the frame that shows the
// new page in both windows. A second pass as many turns long goes back and forth between
// pages already in the cache with their pictures. Then the pointer moves over the slide in
// small steps and the frames it causes are timed. Every time is taken once the window system has the picture.
//   bench/page_turn.sh [--turns N] [--pages N] [--moves N] [--pdf FILE]
// The script starts its own Xvfb with one 3840x1080 screen and passes --split-screen, which
// makes it two 1920x1080 monitors: the main window on the left, the audience on the right.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <imgui.h>
#include <fmt/format.h>

#include "platform/decimal_number.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "platform_window/window_shell.h"
#include "support/pdf_writer.h"
#include "ui/app.h"
#include "ui/app_steps.h"

namespace {

using namespace std::chrono_literals;
using pralune::platform::FrameTiming;
using pralune::platform::Key;
using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

constexpr const char* AUDIENCE_KEY = "audience_view";
constexpr auto WAIT_LIMIT = 30s;

struct Options {
    std::uint64_t turns = 20;
    std::uint64_t pages = 20;
    std::uint64_t moves = 100;
    std::string pdf;  // empty: a deck written here
    // The display's one screen is two monitors side by side (Xvfb's own Xinerama screens
    // all lie at 0,0, so the windows would cover each other).
    bool split_screen = false;
};

// What the App shows once a frame's update has run.
struct AppState {
    bool loaded = false;
    std::uint64_t page = 0;
    std::uint64_t page_count = 0;
    bool presenting = false;
    bool page_textured = false;  // the current page has its pictures, so both windows draw it
    std::vector<std::uint64_t> pictured;  // the cached pages with all their pictures
    // Nothing left to do in the background: the prefetch window is cached, every cached page
    // has its texture and no render is pending.
    bool settled = false;
    bool laser = false;  // the pointer is over the slide
    std::uint64_t render_width = 0;
    std::size_t monitors = 0;
    std::uint64_t audience_monitor = 0;
    pralune::ui::MonitorInfo audience;  // where the audience window goes
    float main_width = 0, main_height = 0;
};

AppState state_of(const pralune::ui::App& app) {
    const pralune::Controller& c = app.controller;
    AppState s;
    s.loaded = c.loaded;
    s.page = c.current_page;
    s.page_count = c.page_count;
    s.presenting = app.presenting;
    s.page_textured = app.page_pictures.complete(c.current_page);
    bool ready = c.loaded && c.pending_renders.empty();
    for (const std::uint64_t p : c.prefetch_pages()) ready = ready && c.page_cache.contains(p);
    for (const std::uint64_t p : c.page_cache.order()) {
        ready = ready && app.page_pictures.complete(p);
        if (app.page_pictures.complete(p)) s.pictured.push_back(p);
    }
    s.settled = ready;
    s.laser = c.laser.has_value();
    s.render_width = c.render_width;
    s.monitors = app.monitors.size();
    s.audience_monitor = app.preferences.target_screen;
    if (s.audience_monitor < app.monitors.size()) s.audience = app.monitors[s.audience_monitor];
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    s.main_width = size.x;
    s.main_height = size.y;
    return s;
}

struct FrameRecord {
    FrameTiming timing;
    AppState state;
    bool audience_drawn() const {
        return std::any_of(timing.secondaries.begin(), timing.secondaries.end(),
                           [](const auto& w) { return w.key == AUDIENCE_KEY; });
    }
};

// The frames seen so far, shared by the UI thread (which adds them) and the driver.
class Frames {
public:
    // UI thread: the state after the App's update, then the frame's timing once it is shown.
    void note_state(const AppState& state) { state_ = state; }
    void add(const FrameTiming& timing) {
        std::lock_guard lock(mutex_);
        records_.push_back(FrameRecord{timing, state_});
        changed_.notify_all();
    }
    // Driver: ends the run at the next frame.
    void ask_close() { close_.store(true); }
    bool close_asked() const { return close_.load(); }
    // The shell returned: no frame comes any more.
    void end() {
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }

    std::size_t count() {
        std::lock_guard lock(mutex_);
        return records_.size();
    }
    FrameRecord at(std::size_t i) {
        std::lock_guard lock(mutex_);
        return records_.at(i);
    }
    // The first frame from `from` on for which `match` holds.
    std::expected<std::size_t, std::string> wait_for(std::size_t from, const std::function<bool(const FrameRecord&)>& match,
                                                     const std::string& what) {
        std::unique_lock lock(mutex_);
        const auto until = Clock::now() + WAIT_LIMIT;
        for (std::size_t i = from;;) {
            for (; i < records_.size(); ++i) {
                if (match(records_[i])) return i;
            }
            if (ended_) return std::unexpected("the window closed while waiting for " + what);
            if (changed_.wait_until(lock, until) == std::cv_status::timeout && i == records_.size()) {
                return std::unexpected("timed out waiting for " + what);
            }
        }
    }
    // Waits until no frame came for `quiet`.
    std::expected<void, std::string> wait_idle(std::chrono::milliseconds quiet) {
        std::unique_lock lock(mutex_);
        const auto until = Clock::now() + WAIT_LIMIT;
        while (Clock::now() < until) {
            const std::size_t seen = records_.size();
            if (!changed_.wait_for(lock, quiet, [&] { return records_.size() != seen || ended_; })) return {};
            if (ended_) return std::unexpected(std::string("the window closed while waiting for it to go idle"));
        }
        return std::unexpected(std::string("the window never went idle"));
    }

private:
    AppState state_;  // UI thread only
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<FrameRecord> records_;  // guarded by mutex_
    bool ended_ = false;                // guarded by mutex_
    std::atomic<bool> close_{false};
};

// The program's App, with its state noted after each update and a close the driver asks for.
// The shell's port, but for the audience window: placed at the area of its half of the one
// real monitor, not by a monitor of the shell's list.
struct SplitPort final : pralune::platform::FramePort {
    pralune::platform::FramePort& port;
    explicit SplitPort(pralune::platform::FramePort& p) : port(p) {}
    pralune::platform::TextureHandle make_texture(std::string name, std::uint32_t width, std::uint32_t height,
                                                  std::vector<std::uint8_t> rgba,
                                                  pralune::platform::TextureScaling scaling) override {
        return port.make_texture(std::move(name), width, height, std::move(rgba), scaling);
    }
    void request_repaint() override { port.request_repaint(); }
    void request_repaint_after(std::chrono::milliseconds delay) override { port.request_repaint_after(delay); }
    void request_repaint_area(pralune::platform::WindowArea area) override { port.request_repaint_area(area); }
    void request_wake_at(std::chrono::steady_clock::time_point when) override { port.request_wake_at(when); }
    void send_command(pralune::platform::ViewportCommand command) override { port.send_command(command); }
    void show_secondary(pralune::platform::SecondaryWindow window) override {
        window.monitor.reset();
        port.show_secondary(std::move(window));
    }
    void change_fonts(std::function<void()> change) override { port.change_fonts(std::move(change)); }
    std::vector<pralune::platform::DisplayInfo> monitors() const override { return port.monitors(); }
};

struct BenchApp final : pralune::platform::ShellApp {
    std::unique_ptr<pralune::ui::App> app;
    Frames& frames;
    bool split = false;
    BenchApp(std::unique_ptr<pralune::ui::App> a, Frames& f, bool split_screen)
        : app(std::move(a)), frames(f), split(split_screen) {}
    void update(pralune::platform::FramePort& shell_port, const pralune::platform::WindowInput& input) override {
        SplitPort split_port(shell_port);
        pralune::platform::FramePort& port = split ? split_port : shell_port;
        app->update(port, input);
        frames.note_state(state_of(*app));
        if (frames.close_asked()) pralune::ui::close_main_window(*app, port);
    }
    void wake(pralune::platform::FramePort& port, std::chrono::steady_clock::time_point now) override {
        app->wake(port, now);
    }
};

std::expected<std::string, std::string> xdotool(std::vector<std::string> args) {
    pralune::platform::SpawnOptions o;
    o.argv = {"xdotool"};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.search_path = true;
    o.stdout_mode = pralune::platform::ChildOutput::Capture;
    auto ran = pralune::platform::run_capture(std::move(o));
    if (!ran) return std::unexpected(ran.error());
    if (!ran->first.code || *ran->first.code != 0) return std::unexpected("xdotool " + args.front() + " failed");
    return ran->second;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Spread {
    double best = 0, median = 0, worst = 0;
    std::size_t count = 0;
};

Spread spread(std::vector<double> v) {
    Spread s;
    s.count = v.size();
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.best = v.front();
    s.worst = v.back();
    const std::size_t n = v.size();
    s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return s;
}

void print_spread(const char* what, const std::vector<double>& values) {
    const Spread s = spread(values);
    std::printf("  %-52s best %6.1f  median %6.1f  worst %6.1f ms  (%zu)\n", what, s.best, s.median, s.worst, s.count);
}

// A window's frame step by step (DrawSplit), in ms.
struct WindowSteps {
    double gui = 0;      // its GUI frame began -> laid out
    double waited = 0;   // laid out -> the renderer began on it (after the other window)
    double clear = 0;    // its background cleared
    double draw = 0;     // the GUI drawn over it, glFinish
    double present = 0;  // the swap or the copy of its areas
    double server = 0;   // -> the X server has the picture (XSync)
    double whole = 0;    // its GUI frame began -> the X server has the picture
};

WindowSteps steps_of(const pralune::platform::DrawSplit& s) {
    WindowSteps w;
    w.gui = ms(s.laid_out - s.began);
    w.waited = ms(s.drawing - s.laid_out);
    w.clear = ms(s.cleared - s.drawing);
    w.draw = ms(s.drawn - s.cleared);
    w.present = ms(s.presented - s.drawn);
    w.server = ms(s.done - s.presented);
    w.whole = ms(s.done - s.began);
    return w;
}

void print_steps(const char* window, const std::vector<WindowSteps>& steps) {
    const auto column = [&](double WindowSteps::*step) {
        std::vector<double> v;
        for (const WindowSteps& w : steps) v.push_back(w.*step);
        return v;
    };
    std::printf("  %s window, step by step:\n", window);
    print_spread("  frame begun to the X server's picture", column(&WindowSteps::whole));
    print_spread("  GUI laid out", column(&WindowSteps::gui));
    print_spread("  waiting for the other window", column(&WindowSteps::waited));
    print_spread("  clear", column(&WindowSteps::clear));
    print_spread("  draw (to glFinish)", column(&WindowSteps::draw));
    print_spread("  swap or area copy", column(&WindowSteps::present));
    print_spread("  X server (XSync)", column(&WindowSteps::server));
}

struct Turn {
    std::uint64_t from = 0, to = 0;
    bool shown_before = false;
    bool cached = false;      // the page was in the cache with its pictures when the key went
    double key_to_end = 0;    // the press came off the event queue -> both windows show the page
    double sent_to_end = 0;   // xdotool started -> both windows show the page
    double key_to_main = 0;   // the press came off the event queue -> the main window's picture
    double key_to_audience = 0;
    double wait = 0;          // the press came off the queue -> the frame began
    double main_update = 0;   // the frame began -> the App's update returned
    WindowSteps main, audience;
    std::size_t frames = 0;   // frames from the key's to the one that shows the page
    bool late = false;        // the press came off the queue after xdotool had ended: the loop was busy
};

struct PointerFrames {
    std::vector<double> main, whole, motion_to_end;
    std::size_t with_laser = 0;
};

class Driver {
public:
    Driver(Frames& frames, const Options& options) : frames_(frames), options_(options) {}

    std::expected<void, std::string> run() {
        auto shown = frames_.wait_for(0, [](const FrameRecord& r) { return r.state.loaded && r.state.page_textured; },
                                      "the first page");
        if (!shown) return std::unexpected(shown.error());
        auto window = xdotool({"search", "--onlyvisible", "--pid", std::to_string(::getpid()), "--name", "^Brisquel"});
        if (!window || window->empty()) return std::unexpected(std::string("the main window was not found"));
        window_ = window->substr(0, window->find('\n'));
        // The window opens in the middle of the display, under where the audience window goes.
        if (auto placed = xdotool({"windowmove", "--sync", window_, "0", "0"}); !placed) {
            return std::unexpected(placed.error());
        }
        // Off both windows, so that no laser is drawn while pages turn.
        if (auto moved = xdotool({"mousemove", "--sync", "1900", "1060"}); !moved) return std::unexpected(moved.error());
        if (auto focused = xdotool({"windowfocus", "--sync", window_}); !focused) return std::unexpected(focused.error());
        if (auto idle = frames_.wait_idle(200ms); !idle) return idle;

        std::size_t from = frames_.count();
        if (auto sent = xdotool({"key", "--delay", "0", "F5"}); !sent) return std::unexpected(sent.error());
        auto presenting = frames_.wait_for(from, [](const FrameRecord& r) {
            return r.state.presenting && r.state.page_textured && r.audience_drawn();
        }, "the audience window");
        if (!presenting) return std::unexpected(presenting.error());
        state_ = frames_.at(*presenting).state;

        std::vector<bool> shown_pages(std::max<std::uint64_t>(state_.page_count, 1), false);
        shown_pages[state_.page] = true;
        bool forward = true;
        for (std::uint64_t i = 0; i < options_.turns; ++i) {
            const std::uint64_t page = frames_.at(frames_.count() - 1).state.page;
            if (state_.page_count < 2) return std::unexpected(std::string("the deck needs two pages at least"));
            if (forward && page + 1 >= state_.page_count) forward = false;
            if (!forward && page == 0) forward = true;
            auto turn = turn_page(forward, page);
            if (!turn) return std::unexpected(turn.error());
            turn->shown_before = shown_pages[turn->to];
            shown_pages[turn->to] = true;
            turns_.push_back(*turn);
        }
        // Back and forth between pages in the cache: back first, to the page shown last.
        forward = false;
        for (std::uint64_t i = 0; i < options_.turns; ++i, forward = !forward) {
            const std::uint64_t page = frames_.at(frames_.count() - 1).state.page;
            const bool ahead = page == 0 || (forward && page + 1 < state_.page_count);
            auto turn = turn_page(ahead, page);
            if (!turn) return std::unexpected(turn.error());
            if (!turn->cached) return std::unexpected(fmt::format("page {} was not in the cache", turn->to + 1));
            turn->shown_before = true;
            cached_turns_.push_back(*turn);
        }
        if (options_.moves > 0) {
            auto moved = move_pointer();
            if (!moved) return moved;
        }
        return {};
    }

    void close() {
        frames_.ask_close();
        // Input to the main window wakes the loop for the frame that closes it.
        std::string window = window_;
        if (window.empty()) {
            auto found = xdotool({"search", "--pid", std::to_string(::getpid()), "--name", "^Brisquel"});
            if (found) window = found->substr(0, found->find('\n'));
        }
        if (!window.empty()) (void)xdotool({"mousemove", "--window", window, "2", "2"});
    }

    void report() const {
        std::printf("page turns: %zu through %llu pages rendered %llu wide; main window %.0fx%.0f; audience window "
                    "%dx%d at %d,%d (monitor %llu of %zu)\n",
                    turns_.size(), static_cast<unsigned long long>(state_.page_count),
                    static_cast<unsigned long long>(state_.render_width), state_.main_width, state_.main_height,
                    state_.audience.width, state_.audience.height, state_.audience.left, state_.audience.top,
                    static_cast<unsigned long long>(state_.audience_monitor + 1), state_.monitors);
        std::printf("times in ms; main and audience: from the frame's start to the X server's picture\n");
        std::printf("%4s %9s %6s %10s %5s %8s %8s %9s %6s\n", "turn", "page", "seen", "key->shown", "wait", "main",
                    "audience", "sent->shown", "frames");
        std::vector<double> key, sent, wait, main_update, key_new, key_seen, key_main, key_audience;
        std::vector<WindowSteps> main, audience;
        for (std::size_t i = 0; i < turns_.size(); ++i) {
            const Turn& t = turns_[i];
            std::printf("%4zu %4llu->%-3llu %6s %10.1f %5.1f %8.1f %8.1f %9.1f %6zu%s\n", i + 1,
                        static_cast<unsigned long long>(t.from + 1), static_cast<unsigned long long>(t.to + 1),
                        t.shown_before ? "before" : "new", t.key_to_end, t.wait, t.main.whole, t.audience.whole,
                        t.sent_to_end, t.frames, t.late ? "  key came late: the loop was busy" : "");
            key.push_back(t.key_to_end);
            (t.shown_before ? key_seen : key_new).push_back(t.key_to_end);
            sent.push_back(t.sent_to_end);
            key_main.push_back(t.key_to_main);
            key_audience.push_back(t.key_to_audience);
            wait.push_back(t.wait);
            main_update.push_back(t.main_update);
            main.push_back(t.main);
            audience.push_back(t.audience);
        }
        std::printf("key press to the end of the frame that shows the new page in both windows:\n");
        print_spread("all turns", key);
        print_spread("pages never shown before", key_new);
        print_spread("pages shown before", key_seen);
        print_spread("key press to the main window's new picture", key_main);
        print_spread("key press to the audience window's new picture", key_audience);
        print_spread("key off the queue to the frame start", wait);
        print_spread("the App's update", main_update);
        print_steps("audience", audience);
        print_steps("main", main);
        print_spread("xdotool started to the end of that frame", sent);
        std::vector<double> cached_key, cached_audience, cached_main;
        std::vector<WindowSteps> cached_main_steps, cached_audience_steps;
        for (const Turn& t : cached_turns_) {
            cached_key.push_back(t.key_to_end);
            cached_audience.push_back(t.key_to_audience);
            cached_main.push_back(t.key_to_main);
            cached_main_steps.push_back(t.main);
            cached_audience_steps.push_back(t.audience);
        }
        std::printf("%zu more turns between pages in the cache with their pictures:\n", cached_turns_.size());
        print_spread("key press to the end of the frame, cached page", cached_key);
        print_spread("key press to the audience window's new picture, cached page", cached_audience);
        print_spread("key press to the main window's new picture, cached page", cached_main);
        print_steps("audience", cached_audience_steps);
        print_steps("main", cached_main_steps);
        if (options_.moves == 0) return;
        std::printf("pointer moving over the slide: %zu frames, %zu with the laser on the slide\n", pointer_.main.size(),
                    pointer_.with_laser);
        print_spread("main window: frame start to its picture", pointer_.main);
        print_spread("whole frame, both windows", pointer_.whole);
        print_spread("first motion of the frame to its end", pointer_.motion_to_end);
    }

private:
    std::expected<Turn, std::string> turn_page(bool forward, std::uint64_t page) {
        const std::uint64_t target = forward ? page + 1 : page - 1;
        // The pages ahead are cached with their textures, and no frame is being drawn.
        auto settled = frames_.wait_for(frames_.count() - 1, [](const FrameRecord& r) { return r.state.settled; },
                                        "the pages ahead to be cached");
        if (!settled) return std::unexpected(settled.error());
        const auto& pictured = frames_.at(*settled).state.pictured;
        const bool cached = std::find(pictured.begin(), pictured.end(), target) != pictured.end();
        if (auto idle = frames_.wait_idle(150ms); !idle) return std::unexpected(idle.error());
        const std::size_t from = frames_.count();
        const Key key = forward ? Key::ArrowRight : Key::ArrowLeft;
        const TimePoint sent = Clock::now();
        if (auto done = xdotool({"key", "--delay", "0", forward ? "Right" : "Left"}); !done) {
            return std::unexpected(done.error());
        }
        const TimePoint xdotool_ended = Clock::now();
        auto pressed = frames_.wait_for(from, [key](const FrameRecord& r) {
            return std::any_of(r.timing.keys.begin(), r.timing.keys.end(), [key](const auto& k) { return k.key == key; });
        }, "the key press");
        if (!pressed) return std::unexpected(pressed.error());
        auto shown = frames_.wait_for(*pressed, [target](const FrameRecord& r) {
            return r.state.page == target && r.state.page_textured && r.audience_drawn();
        }, fmt::format("page {} in both windows", target + 1));
        if (!shown) return std::unexpected(shown.error());
        const FrameRecord key_frame = frames_.at(*pressed);
        const FrameRecord frame = frames_.at(*shown);
        TimePoint arrived{};
        for (const auto& k : key_frame.timing.keys) {
            if (k.key == key) {
                arrived = k.arrived;
                break;
            }
        }
        Turn t;
        t.from = page;
        t.to = target;
        t.cached = cached;
        t.key_to_end = ms(frame.timing.ended - arrived);
        t.sent_to_end = ms(frame.timing.ended - sent);
        t.wait = ms(key_frame.timing.began - arrived);
        t.key_to_main = ms(frame.timing.main.done - arrived);
        t.main_update = ms(frame.timing.main_updated - frame.timing.began);
        t.main = steps_of(frame.timing.main);
        for (const auto& w : frame.timing.secondaries) {
            if (w.key != AUDIENCE_KEY) continue;
            t.audience = steps_of(w.split);
            t.key_to_audience = ms(w.split.done - arrived);
        }
        t.frames = *shown - *pressed + 1;
        t.late = arrived > xdotool_ended + 1ms;
        return t;
    }

    // A path across the middle of the slide in steps of 4 pixels, each move sent once the
    // previous one has been drawn, as from a mouse that keeps moving.
    std::expected<void, std::string> move_pointer() {
        const FrameRecord last = frames_.at(frames_.count() - 1);
        // The slide sits in the central panel, between the playlist and the presenter desk.
        const int y = static_cast<int>(last.state.main_height * 0.45f);
        const int x = static_cast<int>(last.state.main_width * 0.36f);
        if (auto idle = frames_.wait_idle(150ms); !idle) return idle;
        const std::size_t start = frames_.count();
        for (std::uint64_t i = 0; i < options_.moves; ++i) {
            const std::size_t from = frames_.count();
            const int step = static_cast<int>(i % 80);  // back and forth over 320 pixels
            const int at = x + 4 * (i / 80 % 2 ? 80 - step : step);
            if (auto moved = xdotool({"mousemove", "--window", window_, std::to_string(at), std::to_string(y + step % 3)});
                !moved) {
                return std::unexpected(moved.error());
            }
            auto drawn = frames_.wait_for(from, [](const FrameRecord& r) { return r.timing.first_motion.has_value(); },
                                          "a frame for the pointer's move");
            if (!drawn) return std::unexpected(drawn.error());
        }
        if (auto idle = frames_.wait_idle(150ms); !idle) return idle;
        const std::size_t to = frames_.count();
        for (std::size_t i = start; i < to; ++i) {
            const FrameRecord r = frames_.at(i);
            if (!r.timing.first_motion) continue;
            pointer_.main.push_back(ms(r.timing.main.done - r.timing.began));
            pointer_.whole.push_back(ms(r.timing.ended - r.timing.began));
            pointer_.motion_to_end.push_back(ms(r.timing.ended - *r.timing.first_motion));
            if (r.state.laser) ++pointer_.with_laser;
        }
        if (pointer_.main.empty() || pointer_.with_laser * 2 < pointer_.main.size()) {
            return std::unexpected(fmt::format("the pointer was over the slide in only {} of {} frames",
                                               pointer_.with_laser, pointer_.main.size()));
        }
        return {};
    }

    Frames& frames_;
    const Options& options_;
    std::string window_;
    AppState state_;  // when the audience window opened
    std::vector<Turn> turns_;
    std::vector<Turn> cached_turns_;
    PointerFrames pointer_;
};

std::expected<std::string, std::string> write_deck(std::uint64_t pages) {
    namespace t = pralune::test;
    t::PdfSpec deck;
    for (std::uint64_t p = 0; p < pages; ++p) {
        t::PdfPage page;
        page.width = 960;  // 16:9, 1920 x 1080 at the render width
        page.height = 540;
        page.font_size = 24;
        const double hue = static_cast<double>(p) / static_cast<double>(pages);
        page.boxes.push_back(t::PdfColourBox{0, 0, 960, 540, {0.95, 0.93 - 0.2 * hue, 0.85 + 0.1 * hue}, false});
        page.boxes.push_back(t::PdfColourBox{0, 470, 960, 70, {0.1 + 0.6 * hue, 0.3, 0.6 - 0.4 * hue}, false});
        page.boxes.push_back(t::PdfColourBox{620, 60, 280, 300, {0.2, 0.5 + 0.4 * hue, 0.7}, false});
        page.lines.push_back(fmt::format("Slide {} of {}", p + 1, pages));
        for (int line = 0; line < 12; ++line) {
            page.lines.push_back(fmt::format("Point {}: the quick brown fox jumps over the lazy dog", line + 1));
        }
        deck.pages.push_back(std::move(page));
    }
    const auto path = std::filesystem::temp_directory_path() / fmt::format("pralune_page_turn_{}.pdf", ::getpid());
    if (!t::write_pdf(path, deck)) return std::unexpected("cannot write " + path.string());
    return path.string();
}

// The display's first screen as two monitors of equal width, the left one primary.
std::vector<pralune::ui::MonitorInfo> split_monitors(const pralune::platform::FramePort& port) {
    auto monitors = pralune::ui::enumerate_monitors(port);
    if (monitors.empty()) return monitors;
    pralune::ui::MonitorInfo left = monitors.front();
    left.width /= 2;
    left.is_primary = true;
    pralune::ui::MonitorInfo right = left;
    right.left += left.width;
    right.is_primary = false;
    left.name += " (left)";
    right.name += " (right)";
    return {left, right};
}

std::expected<Options, std::string> parse_options(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--split-screen") {
            o.split_screen = true;
            continue;
        }
        if (i + 1 >= args.size()) return std::unexpected(name + " needs a value");
        const std::string& value = args[++i];
        if (name == "--pdf") {
            o.pdf = value;
            continue;
        }
        const auto number = pralune::platform::parse_decimal(value);
        if (!number) return std::unexpected(name + " needs a number");
        if (name == "--turns") {
            o.turns = *number;
        } else if (name == "--pages") {
            if (*number < 2) return std::unexpected(std::string("--pages needs two pages at least"));
            o.pages = *number;
        } else if (name == "--moves") {
            o.moves = *number;
        } else {
            return std::unexpected("unknown option " + name);
        }
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    pralune::platform::current_thread_number();  // the main thread is number 1
    const std::vector<std::string> args(argv, argv + argc);
    auto options = parse_options(args);
    if (!options) {
        std::fprintf(stderr, "page_turn: %s\nusage: page_turn [--turns N] [--pages N] [--moves N] [--pdf FILE] [--split-screen]\n",
                     options.error().c_str());
        return 2;
    }
    std::optional<std::filesystem::path> written;
    if (options->pdf.empty()) {
        auto deck = write_deck(options->pages);
        if (!deck) {
            std::fprintf(stderr, "page_turn: %s\n", deck.error().c_str());
            return 1;
        }
        options->pdf = *deck;
        written = *deck;
    }

    Frames frames;
    Driver driver(frames, *options);
    std::expected<void, std::string> driven = std::unexpected(std::string("the window did not start"));
    std::thread driving;
    pralune::platform::WindowOptions window;
    window.title = "Brisquel · page turn bench";
    window.app_name = "Pralune";
    window.frame_observer = [&frames](const FrameTiming& timing) { frames.add(timing); };
    auto ran = pralune::platform::run_window_shell(window, [&](pralune::platform::FramePort& port,
                                                               const pralune::platform::GpuInfo& gpu) {
        pralune::ui::AppServices services =
            pralune::ui::production_services({args[0], "--pdf", options->pdf}, gpu, port);
        // A measurement reaches no network, and thumbnails come from the program itself.
        services.start_update_check = nullptr;
        services.start_thumbnail_worker = [start = services.start_thumbnail_worker](pralune::ThumbnailWorkerArgs a) {
            a.helper.exe_path = std::string(PRALUNE_BUILD_DIR) + "/pralune";
            start(std::move(a));
        };
        if (options->split_screen) services.enumerate_monitors = [&port] { return split_monitors(port); };
        auto app = pralune::ui::create_app(std::move(services));
        // The audience on a monitor of its own, as in a production.
        if (app->monitors.size() > 1) app->preferences.target_screen = 1;
        // Full screen would fill the display, which here is both monitors.
        if (options->split_screen) app->preferences.strict_fullscreen = false;
        std::printf("renderer: %s\n", gpu.renderer.c_str());
        driving = std::thread([&] {
            driven = driver.run();
            driver.close();
        });
        return std::unique_ptr<pralune::platform::ShellApp>(std::make_unique<BenchApp>(std::move(app), frames, options->split_screen));
    });
    frames.end();
    if (driving.joinable()) driving.join();
    if (written) std::filesystem::remove(*written);
    if (!ran) {
        std::fprintf(stderr, "page_turn: %s\n", ran.error().c_str());
        return 1;
    }
    if (!driven) {
        std::fprintf(stderr, "page_turn: %s\n", driven.error().c_str());
        return 1;
    }
    driver.report();
    return 0;
}
