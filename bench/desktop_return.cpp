// How soon the audience window is back where the operator needs it, on the two-monitor
// desktop of the window tests (Xorg with the dummy driver; openbox, and no window manager):
//   - the projector's output switched off and on again (xrandr): from the output lit to
//     the audience window covering its monitor again (full screen, where a manager runs);
//   - full screen taken away by the window manager (wmctrl): from the request to the
//     window held full screen on its monitor again.
// Each figure is polled from outside (xwininfo, xprop), so it includes one poll's cost.
//   build/bench/desktop_return [--rounds N]     (Xorg may need root)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/pdf_writer.h"
#include "support/scratch_dir.h"
#include "ui/desktop_rig.h"

namespace {

using namespace std::chrono_literals;
using namespace pralune::test;
using Clock = std::chrono::steady_clock;

constexpr auto WAIT_LIMIT = 60s;
// Widgets of the 1268 x 844 main window (as the desktop tests use them): "Opcoes", the
// monitor combo box and its second entry.
constexpr int OPTIONS_X = 1051, OPTIONS_Y = 57;
constexpr int COMBO_X = 995, COMBO_Y = 380;
constexpr int SECOND_ENTRY_X = 940, SECOND_ENTRY_Y = 421;
constexpr Box SLIDE{300, 230, 890, 780};

struct Series {
    std::string what;
    std::vector<double> ms;
};

void print(const Series& s, const char* old_bound) {
    if (s.ms.empty()) {
        std::printf("  %-62s no rounds\n", s.what.c_str());
        return;
    }
    std::vector<double> sorted = s.ms;
    std::sort(sorted.begin(), sorted.end());
    std::printf("  %-62s median %7.1f ms  worst %7.1f ms  (%zu rounds; old test bound %s)\n", s.what.c_str(),
                sorted[sorted.size() / 2], sorted.back(), sorted.size(), old_bound);
}

template <class Holds>
bool until(Holds holds, std::chrono::seconds limit = WAIT_LIMIT) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (holds()) return true;
    }
    return false;
}

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

class Run {
public:
    Run(const ScratchDir& scratch, const TwoMonitorDesktop& desktop, bool manager)
        : scratch_(scratch), desktop_(desktop), manager_(manager) {}
    ~Run() {
        if (program_) program_->kill();
    }

    // The deck presented on monitor 1; false, with a message, when that fails.
    bool present() {
        PdfSpec doc;
        doc.pages = {text_page(960, 540, "One"), text_page(540, 960, "Two")};
        const auto pdf = scratch_.path() / "deck.pdf";
        if (!write_pdf(pdf, doc)) return fail("the deck could not be written");
        auto child = start_program(display(), scratch_.path(), {"--pdf", pdf.string()},
                                   {"LC_ALL=C.UTF-8", "LANGUAGE=", "PATH=/usr/bin:/bin"});
        if (!child) return fail(child.error());
        program_.emplace(std::move(*child));
        const auto main = find_window(display(), program_->pid(), "Brisquel");
        if (!main) return fail("no main window");
        main_ = *main;
        const auto grab = scratch_.path() / "main.png";
        if (!xdo(display(), {"windowfocus", "--sync", main_}) ||
            !wait_for_shot(display(), main_, grab, [](const auto& s) { return find_pixels(s, SLIDE, white).first > 100000; })) {
            return fail("the first page did not show");
        }
        if (!click_and_wait(display(), main_, OPTIONS_X, OPTIONS_Y, TAB_BAR, grab)) return fail("the preferences did not open");
        const Box entry{873, SECOND_ENTRY_Y - 6, 1119, SECOND_ENTRY_Y + 6};
        if (!click_and_wait(display(), main_, COMBO_X, COMBO_Y, entry, grab)) return fail("the monitor list did not open");
        if (!click_and_wait(display(), main_, SECOND_ENTRY_X, SECOND_ENTRY_Y, Box{873, 371, 1119, 389}, grab)) {
            return fail("monitor 2 was not chosen");
        }
        if (!xdo(display(), {"key", "F5"})) return fail("F5 not sent");
        if (!until([&] {
                const auto found = find_window(display(), program_->pid(), "Audience View", 1s);
                if (found) audience_ = *found;
                return found && covers_monitor_1();
            })) {
            return fail("the audience window did not open full screen on monitor 2");
        }
        if (!manager_) return true;
        spy_.emplace(display(), audience_);
        if (!spy_->failure().empty()) return fail(spy_->failure());
        if (!until([&] { return !spy_->states().empty(); })) return fail("xprop -spy printed nothing");
        return true;
    }

    // Output off, the window gone from view, output on: the time to full screen again.
    std::optional<double> projector_round() {
        if (!run({"xrandr", "--output", "DUMMY1", "--off"})) return none("xrandr --off failed");
        if (!until([&] { return !viewable(); })) return none("the audience window stayed in view");
        const auto lit = Clock::now();
        if (!run({"xrandr", "--output", "DUMMY1", "--auto", "--right-of", "DUMMY0"})) return none("xrandr --auto failed");
        if (!until([&] { return covers_monitor_1(); })) return none("not full screen on monitor 2 again");
        return ms_since(lit);
    }

    // Full screen removed by the window manager: the time to full screen again. The program
    // may ask back before a poll sees the window out of full screen: a write of its state seen
    // after the removal, and the window full screen on monitor 2 now, tell the return.
    std::optional<double> fullscreen_round() {
        const std::size_t before = spy_->states().size();
        const auto asked = Clock::now();
        if (!run({"wmctrl", "-i", "-r", audience_, "-b", "remove,fullscreen"})) return none("wmctrl failed");
        if (!until([&] { return spy_->states().size() > before && covers_monitor_1(); })) {
            return none("not full screen again");
        }
        return ms_since(asked);
    }

    const std::string& failure() const { return failure_; }

private:
    const PrivateDisplay& display() const { return desktop_.display(); }
    std::optional<std::string> run(std::vector<std::string> argv) { return run_on_display(display(), std::move(argv)); }
    bool fail(std::string text) {
        failure_ = std::move(text);
        return false;
    }
    std::optional<double> none(std::string text) {
        failure_ = std::move(text);
        return std::nullopt;
    }
    bool viewable() { return run({"xwininfo", "-id", audience_}).value_or("").find("IsViewable") != std::string::npos; }
    bool fullscreen() {
        return run({"xprop", "-id", audience_, "_NET_WM_STATE"}).value_or("").find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
    }
    bool covers_monitor_1() {
        return window_geometry(display(), audience_) ==
                   WindowGeometry{MONITOR_1.left, MONITOR_1.top, MONITOR_1.width, MONITOR_1.height} &&
               (!manager_ || fullscreen());
    }

    const ScratchDir& scratch_;
    const TwoMonitorDesktop& desktop_;
    bool manager_;
    std::optional<pralune::platform::ChildProcess> program_;
    std::string main_, audience_;
    std::optional<WindowStateSpy> spy_;
    std::string failure_;
};

enum class Outcome { Measured, NoDesktop, Failed };

// One desktop, with or without openbox: `rounds` of each measure that applies.
Outcome measure(bool manager, int rounds, std::vector<Series>& out) {
    ScratchDir scratch;
    TwoMonitorDesktop desktop(scratch.path(), manager);
    if (!desktop.unavailable().empty()) {
        std::fprintf(stderr, "desktop_return: %s\n", desktop.unavailable().c_str());
        return Outcome::NoDesktop;
    }
    if (!desktop.failure().empty()) {
        std::fprintf(stderr, "desktop_return: %s\n", desktop.failure().c_str());
        return Outcome::Failed;
    }
    Run run(scratch, desktop, manager);
    if (!run.present()) {
        std::fprintf(stderr, "desktop_return: %s\n", run.failure().c_str());
        return Outcome::Failed;
    }
    const std::string where = manager ? " (openbox)" : " (no window manager)";
    Series projector{"projector output on to full screen again" + where, {}};
    Series keeper{"window manager's removal to full screen again" + where, {}};
    for (int i = 0; i < rounds; ++i) {
        const auto took = run.projector_round();
        if (!took) {
            std::fprintf(stderr, "desktop_return: round %d: %s\n", i + 1, run.failure().c_str());
            break;
        }
        projector.ms.push_back(*took);
        if (!manager) continue;
        const auto again = run.fullscreen_round();
        if (!again) {
            std::fprintf(stderr, "desktop_return: round %d: %s\n", i + 1, run.failure().c_str());
            break;
        }
        keeper.ms.push_back(*again);
    }
    // The rounds before a failed one are still figures.
    const bool all = projector.ms.size() == std::size_t(rounds) && (!manager || keeper.ms.size() == std::size_t(rounds));
    out.push_back(projector);
    if (manager) out.push_back(keeper);
    return all ? Outcome::Measured : Outcome::Failed;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    std::vector<Series> results;
    Outcome outcome = measure(true, rounds, results);
    if (outcome != Outcome::NoDesktop) {
        const Outcome without = measure(false, rounds, results);
        if (outcome == Outcome::Measured) outcome = without;
    }
    // 77: no desktop here (Xorg cannot start without root), which ctest reports as skipped.
    if (outcome == Outcome::NoDesktop) return 77;
    std::printf("desktop_return: %d rounds each\n", rounds);
    for (const Series& s : results) {
        print(s, s.what.starts_with("projector") ? "1 s" : "none");
    }
    return outcome == Outcome::Measured ? 0 : 1;
}
