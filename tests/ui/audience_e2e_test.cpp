// The audience window of the real program: opened with F5 on the chosen monitor, stepped
// with keys pressed in it, cut from the main window, showing the page with the laser and the
// pen, closed by Escape and by its close button, and idle without using the processor.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "support/pdf_writer.h"
#include "support/scratch_dir.h"
#include "window_rig.h"

namespace pralune::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr Box WHOLE_ROOT{0, 0, 1919, 1079};
// The central area of the main window at 0, 0, beside the playlist and the presenter desk,
// and beside the compact playlist and the preferences.
constexpr Box MAIN_SLIDE_AREA{300, 200, 890, 790};
constexpr Box MAIN_SLIDE_AREA_WITH_PREFERENCES{100, 200, 845, 790};

class AudienceEndToEnd : public ::testing::Test {
protected:
    PrivateDisplay display{{"-screen", "0", "1920x1080x24", "-screen", "1", "1280x720x24", "+xinerama"}};
    ScratchDir scratch;
    std::optional<platform::ChildProcess> program;
    std::string main_window;

    void SetUp() override {
        if (!display.ready()) GTEST_SKIP() << "Xvfb is not available";
    }
    void TearDown() override {
        if (program) kill_with_children(*program);
    }

    void start_with_deck() {
        PdfSpec doc;
        // Shapes that tell the pages apart: wide, tall, square.
        doc.pages = {text_page(960, 540, "One"), text_page(540, 960, "Two"), text_page(720, 720, "Three")};
        const auto pdf = scratch.path() / "deck.pdf";
        ASSERT_TRUE(write_pdf(pdf, doc));
        auto child = start_program(display, scratch.path(), {"--pdf", pdf.string()}, {"LC_ALL=C.UTF-8", "LANGUAGE="});
        ASSERT_TRUE(child) << child.error();
        program.emplace(std::move(*child));
        const auto window = find_window(display, program->pid(), "Brisquel", 30s);
        ASSERT_TRUE(window);
        main_window = *window;
        ASSERT_TRUE(xdo({"windowmove", "--sync", main_window, "0", "0"}));
    }

    bool xdo(std::vector<std::string> args) { return test::xdo(display, std::move(args)); }
    bool main_key(const std::string& key) { return xdo({"windowfocus", "--sync", main_window, "key", key}); }
    // A key pressed in the audience window, which has the keyboard for it.
    bool audience_key(const std::string& window, const std::string& key) {
        return xdo({"windowfocus", "--sync", window, "key", key});
    }
    bool x11_window(const std::string& what, const std::string& window) {
        return run_on_display(display, {std::string(PRALUNE_TEST_PROGRAMS) + "/x11_window", what, window}).has_value();
    }

    std::optional<std::string> audience_window() { return find_window(display, program->pid(), "Audience View"); }
    bool audience_gone() {
        const auto until = Clock::now() + 30s;
        do {
            if (!run_on_display(display, {"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(program->pid()),
                                          "--name", "^Audience View"})) {
                return true;
            }
            std::this_thread::sleep_for(100ms);
        } while (Clock::now() < until);
        return false;
    }

    std::optional<platform::RgbaImage> grab_root() {
        const auto path = scratch.path() / "root.png";
        if (!run_on_display(display, {std::string(PRALUNE_TEST_PROGRAMS) + "/x11_grab", path.string()})) return std::nullopt;
        return read_png(path);
    }
    // Grabs the root window until `seen` holds for a picture, and gives that picture;
    // nothing when it never does within 30 s.
    template <class Seen>
    std::optional<platform::RgbaImage> wait_for_root(Seen seen) {
        const auto until = Clock::now() + 30s;
        do {
            if (auto shot = grab_root(); shot && seen(*shot)) return shot;
            std::this_thread::sleep_for(200ms);
        } while (Clock::now() < until);
        return std::nullopt;
    }
    // The audience picture alone: the main window goes below it first.
    template <class Seen>
    std::optional<platform::RgbaImage> wait_for_audience(Seen seen) {
        if (!x11_window("lower", main_window)) return std::nullopt;
        return wait_for_root(seen);
    }
    static Box page_box(const platform::RgbaImage& shot, Box area = WHOLE_ROOT) {
        return find_pixels(shot, area, white).second;
    }
};

TEST_F(AudienceEndToEnd, OpensOnTheMonitorStepsWithItsKeysAndClosesOnce) {
    start_with_deck();
    const auto main_before = window_geometry(display, main_window);
    ASSERT_TRUE(main_before);

    ASSERT_TRUE(main_key("F5"));
    auto audience = audience_window();
    ASSERT_TRUE(audience);
    // Presenting began before the window was there to be found.
    const auto opened = Clock::now();
    // The main window keeps the keyboard.
    const auto focus = run_on_display(display, {"xdotool", "getwindowfocus"});
    ASSERT_TRUE(focus);
    EXPECT_EQ(std::stoul(*focus), std::stoul(main_window));
    // The program's only monitor, whole.
    EXPECT_EQ(window_geometry(display, *audience), (WindowGeometry{0, 0, 1920, 1080}));

    // The first page, wide, fitted inside the 8-point margin.
    auto shot = wait_for_audience(page_of_aspect(960.0 / 540.0, WHOLE_ROOT));
    ASSERT_TRUE(shot);
    Box fitted = page_box(*shot);
    EXPECT_NEAR(fitted.height(), 1064, 3);
    EXPECT_NEAR(fitted.top, 8, 2);
    EXPECT_NEAR(fitted.left + fitted.width() / 2.0, 960, 3);

    struct Step {
        const char* key;
        double aspect;  // of the page shown after it
    };
    for (const Step step : {Step{"Right", 540.0 / 960.0}, Step{"Left", 960.0 / 540.0}, Step{"Next", 540.0 / 960.0},
                            Step{"space", 1.0}, Step{"Prior", 540.0 / 960.0}}) {
        SCOPED_TRACE(step.key);
        ASSERT_TRUE(audience_key(*audience, step.key));
        EXPECT_TRUE(wait_for_root(page_of_aspect(step.aspect, WHOLE_ROOT)));
    }
    // The logo key there: the logo screen, black without a logo picture; again: the slide.
    // Its first 0.4 s after opening (when it is ignored) are tested with a clock of the test's own.
    std::this_thread::sleep_until(opened + 600ms);
    ASSERT_TRUE(audience_key(*audience, "l"));
    EXPECT_TRUE(wait_for_root([](const platform::RgbaImage& s) { return find_pixels(s, WHOLE_ROOT, white).first == 0; }));
    ASSERT_TRUE(audience_key(*audience, "l"));
    EXPECT_TRUE(wait_for_root(page_of_aspect(540.0 / 960.0, WHOLE_ROOT)));

    // Escape there closes it; F5 in the main window opens it again; its close button closes it.
    ASSERT_TRUE(audience_key(*audience, "Escape"));
    EXPECT_TRUE(audience_gone());
    ASSERT_TRUE(main_key("F5"));
    auto reopened = audience_window();
    ASSERT_TRUE(reopened);
    ASSERT_TRUE(x11_window("close", *reopened));
    EXPECT_TRUE(audience_gone());
    // After the guard, F5 in the audience window ends presenting.
    ASSERT_TRUE(main_key("F5"));
    reopened = audience_window();
    ASSERT_TRUE(reopened);
    std::this_thread::sleep_for(600ms);  // past the guard: the window opened before it was found
    ASSERT_TRUE(audience_key(*reopened, "F5"));
    EXPECT_TRUE(audience_gone());
    // Closed each time exactly: the main window's F5 opens it once more.
    ASSERT_TRUE(main_key("F5"));
    EXPECT_TRUE(audience_window());
    EXPECT_EQ(window_geometry(display, main_window), main_before);
}

TEST_F(AudienceEndToEnd, CutsFromTheMainWindowLaserPenAndAnIdlePresentation) {
    start_with_deck();
    ASSERT_TRUE(main_key("F5"));
    const auto audience = audience_window();
    ASSERT_TRUE(audience);
    auto shot = wait_for_audience(page_of_aspect(960.0 / 540.0, WHOLE_ROOT));
    ASSERT_TRUE(shot);
    const Box fitted = page_box(*shot);

    struct Cut {
        const char* key;
        bool all_white;  // else all black
    };
    for (const Cut cut : {Cut{"b", false}, Cut{"w", true}, Cut{"l", false}}) {
        SCOPED_TRACE(cut.key);
        ASSERT_TRUE(main_key(cut.key));
        EXPECT_TRUE(wait_for_root([&](const platform::RgbaImage& s) {
            const int total = 1920 * 1080;
            return find_pixels(s, WHOLE_ROOT, cut.all_white ? white : black).first == total;
        }));
    }
    ASSERT_TRUE(main_key("l"));
    ASSERT_TRUE(wait_for_root(page_of_aspect(960.0 / 540.0, WHOLE_ROOT)));

    // The laser: the pointer over the main window's slide near its lower right corner puts a
    // disc on the audience page at the same place of the page, beside the raised main window.
    // Until the program has drawn the raised window, it holds what lay there (the audience
    // window's white page, which fills the area): the slide is the page's shape inside the
    // area, away from its edges.
    ASSERT_TRUE(xdo({"windowraise", main_window}));
    const auto main_path = scratch.path() / "main.png";
    Box slide;
    auto slide_shown = [&](Box area) {
        return wait_for_shot(display, main_window, main_path, [&](const platform::RgbaImage& s) {
            slide = page_box(s, area);
            return slide.left > area.left && slide.right < area.right && slide.top > area.top &&
                   slide.bottom < area.bottom && slide.width() > 200 &&
                   std::abs(double(slide.width()) / slide.height() - 960.0 / 540.0) < 0.03;
        });
    };
    ASSERT_TRUE(slide_shown(MAIN_SLIDE_AREA));
    const double u = 0.92, v = 0.9;
    ASSERT_TRUE(xdo({"mousemove", "--window", main_window, std::to_string(int(slide.left + u * slide.width())),
                     std::to_string(int(slide.top + v * slide.height()))}));
    const int cx = int(fitted.left + u * fitted.width()), cy = int(fitted.top + v * fitted.height());
    ASSERT_TRUE(cx > 1268 + 20 || cy > 844 + 20) << "the disc would lie under the main window";
    std::pair<int, Box> disc;
    EXPECT_TRUE(wait_for_root([&](const platform::RgbaImage& s) {
        // Straight red at alpha 180 over the white page.
        disc = find_pixels(s, Box{cx - 20, cy - 20, cx + 20, cy + 20}, [](auto r, auto g, auto b) {
            return r >= 215 && g >= 55 && g <= 100 && b >= 55 && b <= 100;
        });
        return disc.first > 250;
    })) << "main window's slide " << slide.left << "," << slide.top << " " << slide.width() << "x" << slide.height();
    EXPECT_NEAR((disc.second.left + disc.second.right) / 2.0, cx, 4);
    EXPECT_NEAR(disc.second.width(), 24, 4);

    // The pen: "Opcoes", the pen switch of the "Geral" tab, a drag across the lower part of the slide.
    ASSERT_TRUE(click_and_wait(display, main_window, 1051, 57, Box{850, 205, 1267, 282}, main_path))
        << "the preferences did not open";
    ASSERT_TRUE(click_and_wait(display, main_window, 882, 519, Box{852, 504, 912, 534}, main_path))
        << "the pen switch did not change";
    ASSERT_TRUE(slide_shown(MAIN_SLIDE_AREA_WITH_PREFERENCES));
    const int y = int(slide.top + 0.8 * slide.height());
    ASSERT_TRUE(xdo({"mousemove", "--window", main_window, std::to_string(int(slide.left + 0.1 * slide.width())),
                     std::to_string(y), "mousedown", "1"}));
    std::this_thread::sleep_for(300ms);
    for (int i = 1; i <= 8; ++i) {
        const int x = int(slide.left + (0.1 + 0.1 * i) * slide.width());
        ASSERT_TRUE(xdo({"mousemove", "--window", main_window, std::to_string(x), std::to_string(y)}));
        std::this_thread::sleep_for(40ms);
    }
    ASSERT_TRUE(xdo({"mouseup", "1"}));
    ASSERT_TRUE(xdo({"mousemove", "--window", main_window, "20", "600"}));
    // From 0.1 to 0.9 of the page's width, at 0.8 of its height, 5 points wide. The main
    // window's own stroke is gone from the picture once the audience window has redrawn.
    const double left = fitted.left + 0.1 * fitted.width(), right = fitted.left + 0.9 * fitted.width();
    const double middle = fitted.top + 0.8 * fitted.height();
    std::pair<int, Box> red;
    EXPECT_TRUE(wait_for_audience([&](const platform::RgbaImage& s) {
        red = find_pixels(s, WHOLE_ROOT, [](auto r, auto g, auto b) { return r >= 230 && g <= 30 && b <= 30; });
        return std::abs(red.second.left - left) < 12 && std::abs(red.second.right - right) < 12 &&
               std::abs((red.second.top + red.second.bottom) / 2.0 - middle) < 6 && red.second.height() <= 12;
    })) << red.second.left << " " << red.second.right << " " << red.second.top << " " << red.second.bottom;

    // Presenting with nothing changing costs next to no processor time: once the last frames
    // are drawn (on a busy machine they may come late), 3 s go by with at most 0.1 s used: the
    // status figures' strip once a second. Under AddressSanitizer that strip costs about ten
    // times as much; a window that draws on and on would still use the whole 3 s.
    const long allowed = idle_ticks_allowed();
    const auto used = quiet_spell_ticks(program->pid(), allowed);
    ASSERT_TRUE(used);
    EXPECT_LE(*used, allowed) << "ticks used in 3 s of an idle presentation";
}

}  // namespace
}  // namespace pralune::test
