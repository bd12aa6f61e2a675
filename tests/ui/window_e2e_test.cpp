// The real program in a real window: QA captures of a generated deck, the title, the pen
// driven by xdotool, the load error card and the exit codes of failed captures.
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

PdfPage page(double width, double height, std::string line) {
    PdfPage p;
    p.width = width;
    p.height = height;
    p.lines = {std::move(line)};
    return p;
}

bool near(std::uint8_t a, int b, int tolerance = 12) { return std::abs(int(a) - b) <= tolerance; }

// The central area of the main window while the playlist and the presenter desk are shown.
constexpr Box SLIDE_AREA{292, 200, 898, 790};
constexpr Box HEADER_CHIPS{16, 88, 520, 152};

class WindowEndToEnd : public ::testing::Test {
protected:
    PrivateDisplay display;
    ScratchDir scratch;

    void SetUp() override {
        if (!display.ready()) GTEST_SKIP() << "Xvfb is not available";
    }

    // Pages of distinct shapes so that a capture tells which page it shows.
    std::filesystem::path deck() {
        PdfSpec doc;
        doc.pages = {page(612, 792, "Page one"), page(792, 612, "Page two"), page(1000, 300, "Page three")};
        const auto path = scratch.path() / "deck.pdf";
        EXPECT_TRUE(write_pdf(path, doc));
        return path;
    }

    std::expected<platform::ChildProcess, std::string> start(std::vector<std::string> args,
                                                             std::vector<std::string> env = {},
                                                             bool keep_output = false) {
        return start_program(display, scratch.path(), std::move(args), std::move(env), keep_output);
    }

    // A failed capture ends with its reason on one line and never with the window-start box.
    static void expect_qa_failure_line(const std::string& output, const std::string& line_start) {
        const auto at = output.find(line_start);
        ASSERT_NE(at, std::string::npos) << output;
        EXPECT_NE(output.find('\n', at), std::string::npos) << output;
        EXPECT_EQ(output.find("Erro ao iniciar"), std::string::npos) << output;
        EXPECT_EQ(output.find("Pralune - Erro"), std::string::npos) << output;
    }

    // The bounding box of the page picture (near-white pixels) in the slide area.
    static Box page_box(const platform::RgbaImage& shot, Box area = SLIDE_AREA) {
        return find_pixels(shot, area, [](auto r, auto g, auto b) { return r >= 250 && g >= 250 && b >= 250; }).second;
    }
};

TEST_F(WindowEndToEnd, QaCaptureOfALoadedDeck) {
    const auto out = scratch.path() / "out.png";
    auto child = start({"--pdf", deck().string(), "--qa-capture", out.string()});
    ASSERT_TRUE(child) << child.error();
    const EndsWithTest ends(*child);

    const auto window = find_window(display, child->pid(), "Brisquel");
    ASSERT_TRUE(window);
    const auto title = run_on_display(display, {"xprop", "-id", *window, "_NET_WM_NAME"});
    ASSERT_TRUE(title);
    EXPECT_EQ(*title, "_NET_WM_NAME(UTF8_STRING) = \"Brisquel · v3.2.0 (build 1236)\"\n");

    EXPECT_EQ(wait_exit(*child, 40s), 0);
    const auto shot = read_png(out);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width, 1268u);
    EXPECT_EQ(shot->height, 844u);
    // The first page, portrait 612 x 792, fills the slide frame's height.
    const Box page = page_box(*shot);
    ASSERT_GT(page.width(), 200);
    EXPECT_NEAR(double(page.width()) / page.height(), 612.0 / 792.0, 0.04);
    // The "Estado" chip shows a state in amber, the "Slide" chip its number in teal.
    const auto amber = find_pixels(*shot, HEADER_CHIPS, [](auto r, auto g, auto b) {
        return near(r, 226, 20) && near(g, 185, 20) && near(b, 86, 20);
    });
    const auto teal = find_pixels(*shot, HEADER_CHIPS, [](auto r, auto g, auto b) {
        return near(r, 31, 20) && near(g, 196, 20) && near(b, 181, 20);
    });
    EXPECT_GT(amber.first, 40);
    EXPECT_GT(teal.first, 10);
    // QA mode never starts an update check.
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "curl_args.txt"));
}

TEST_F(WindowEndToEnd, PageOptionShowsThatPageAndTheSessionRecordsIt) {
    const auto out = scratch.path() / "out.png";
    const auto pdf = deck();
    auto child = start({"--pdf", pdf.string(), "--page", "3", "--qa-capture", out.string()});
    ASSERT_TRUE(child) << child.error();
    const EndsWithTest ends(*child);
    EXPECT_EQ(wait_exit(*child, 40s), 0);
    const auto shot = read_png(out);
    ASSERT_TRUE(shot);
    const Box page = page_box(*shot);
    ASSERT_GT(page.width(), 200);
    EXPECT_NEAR(double(page.width()) / page.height(), 1000.0 / 300.0, 0.15);
    std::ifstream in(scratch.path() / "state" / "session_save.txt", std::ios::binary);
    std::stringstream session;
    session << in.rdbuf();
    EXPECT_EQ(session.str(), pdf.string() + "\n2");
}

TEST_F(WindowEndToEnd, PenDragShowsAsARedStroke) {
    PdfSpec doc;
    doc.pages = {page(792, 612, "Landscape")};
    const auto pdf = scratch.path() / "wide.pdf";
    ASSERT_TRUE(write_pdf(pdf, doc));
    // No QA capture here: its 4 s would race the drag on a busy machine. The window is
    // grabbed instead, once the page shows and again after the drag.
    auto child = start({"--pdf", pdf.string()});
    ASSERT_TRUE(child) << child.error();
    const EndsWithTest ends(*child);
    const auto window = find_window(display, child->pid(), "Brisquel");
    ASSERT_TRUE(window);
    const auto grab = scratch.path() / "grab.png";
    auto wait_for = [&](auto seen) { return wait_for_shot(display, *window, grab, seen); };
    ASSERT_TRUE(wait_for([&](const platform::RgbaImage& shot) { return page_box(shot).width() > 200; }));
    auto xdo = [&](std::vector<std::string> args) { return test::xdo(display, std::move(args)); };
    // "Opcoes", then the pen switch of the preferences frame, then a drag over the slide.
    ASSERT_TRUE(xdo({"mousemove", "--window", *window, "1051", "57", "click", "1"}));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(xdo({"mousemove", "--window", *window, "876", "235", "click", "1"}));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(xdo({"mousemove", "--window", *window, "300", "400", "mousedown", "1"}));
    // The slide samples the pointer once per frame: let a frame see the press where it began.
    std::this_thread::sleep_for(300ms);
    for (int x = 340; x <= 620; x += 40) {
        ASSERT_TRUE(xdo({"mousemove", "--window", *window, std::to_string(x), std::to_string(400 + (x - 300) / 3)}));
        std::this_thread::sleep_for(40ms);
    }
    ASSERT_TRUE(xdo({"mouseup", "1"}));
    ASSERT_TRUE(xdo({"mousemove", "--window", *window, "20", "600"}));
    std::pair<int, Box> red;
    EXPECT_TRUE(wait_for([&](const platform::RgbaImage& shot) {
        red = find_pixels(shot, Box{96, 160, 848, 790}, [](auto r, auto g, auto b) { return r >= 230 && g <= 30 && b <= 30; });
        return red.first > 400;
    }));
    child->kill();
    EXPECT_LE(red.second.left, 310);
    EXPECT_GE(red.second.right, 610);
}

TEST_F(WindowEndToEnd, UnopenablePdfShowsTheErrorCardAndFailsAfterTheDeadline) {
    PdfSpec doc;
    doc.pages = {PdfPage{}};
    doc.cut_after = 40;
    const auto pdf = scratch.path() / "broken.pdf";
    ASSERT_TRUE(write_pdf(pdf, doc));
    const auto out = scratch.path() / "out.png";
    const auto started = std::chrono::steady_clock::now();
    auto child = start({"--pdf", pdf.string(), "--qa-capture", out.string()}, {"PRALUNE_QA_DEADLINE_S=6"}, true);
    ASSERT_TRUE(child) << child.error();
    const EndsWithTest ends(*child);
    const auto window = find_window(display, child->pid(), "Brisquel");
    ASSERT_TRUE(window);
    std::this_thread::sleep_for(3s);
    const auto grab = scratch.path() / "grab.png";
    ASSERT_TRUE(run_on_display(display, {std::string(PRALUNE_TEST_PROGRAMS) + "/x11_grab", grab.string(), *window}));
    const auto exit_code = wait_exit(*child, 30s);
    ASSERT_TRUE(exit_code);
    EXPECT_EQ(*exit_code, 1);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 6s);
    expect_qa_failure_line(child->captured_stdout(), "Error: QA capture: no rendered page within 6 s (");
    EXPECT_FALSE(std::filesystem::exists(out));
    const auto shot = read_png(grab);
    ASSERT_TRUE(shot);
    // The error card: the status text in red on the card.
    const auto red = find_pixels(*shot, SLIDE_AREA, [](auto r, auto g, auto b) {
        return near(r, 196, 25) && near(g, 65, 25) && near(b, 73, 25);
    });
    EXPECT_GT(red.first, 30);
}

TEST_F(WindowEndToEnd, CaptureThatCannotBeWrittenFails) {
    const auto out = scratch.path() / "no" / "such" / "out.png";
    auto child = start({"--pdf", deck().string(), "--qa-capture", out.string()}, {}, true);
    ASSERT_TRUE(child) << child.error();
    const EndsWithTest ends(*child);
    const auto exit_code = wait_exit(*child, 40s);
    ASSERT_TRUE(exit_code);
    EXPECT_EQ(*exit_code, 1);
    expect_qa_failure_line(child->captured_stdout(),
                           "Error: QA capture: the screenshot could not be written to " + out.string() + ": ");
}

}  // namespace
}  // namespace pralune::test
