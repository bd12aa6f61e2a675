// The real program in a real window: QA captures of a generated deck, the title, the pen
// driven by xdotool, the load error card and the exit codes of failed captures.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/fake_opener.h"
#include "support/pdf_writer.h"
#include "support/scratch_dir.h"
#include "window_rig.h"

namespace pralune::test {
namespace {

using namespace std::chrono_literals;

constexpr Box HEADER_CHIPS{16, 88, 520, 152};

// Places in the main window with the preferences open (1268 x 844, Inter).
constexpr Box PREFERENCES_AREA{850, 170, 1267, 788};
// Below the opened network list.
constexpr Box BELOW_LIST{850, 432, 1267, 788};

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
        doc.pages = {text_page(612, 792, "Page one"), text_page(792, 612, "Page two"),
                     text_page(1000, 300, "Page three")};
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

    std::optional<platform::RgbaImage> grab(const std::string& window) {
        return grab_window(display, window, scratch.path() / "grab.png");
    }
    // Grabs the window until `seen` holds for a picture (30 s at most).
    template <class Seen>
    bool wait_for(const std::string& window, Seen seen) {
        return wait_for_shot(display, window, scratch.path() / "grab.png", seen);
    }
    bool xdo(std::vector<std::string> args) { return test::xdo(display, std::move(args)); }
    bool click(const std::string& window, int x, int y) {
        return xdo({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
    }
    bool click_and_wait(const std::string& window, int x, int y, Box watched) {
        return test::click_and_wait(display, window, x, y, watched, scratch.path() / "grab.png");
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
    // It stands on equal margins in its frame, and the frame keeps the central panel's
    // bottom margin of 8 above the status bar.
    const Box frame = find_pixels(*shot, Box{292, 160, 898, 843}, [](auto r, auto g, auto b) {
                          return r == 7 && g == 10 && b == 12;
                      }).second;
    EXPECT_NEAR(page.top - frame.top, frame.bottom - page.bottom, 1);
    int light_rows = 0;
    for (int y = frame.bottom + 1; y < int(shot->height); ++y) {
        const std::uint8_t* p = &shot->pixels[(std::size_t(y) * shot->width + (page.left + page.right) / 2) * 4];
        light_rows += p[0] >= 230 && p[1] >= 230 && p[2] >= 230;
    }
    EXPECT_NEAR(light_rows, 8, 1);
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

TEST_F(WindowEndToEnd, PageOptionShowsThatPageAndTheSessionRecordsItUntilTheWindowCloses) {
    const auto out = scratch.path() / "out.png";
    const auto pdf = deck();
    const auto session_file = scratch.path() / "state" / "session_save.txt";
    const auto session_text = [&] {
        std::ifstream in(session_file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    auto child = start({"--pdf", pdf.string(), "--page", "3", "--qa-capture", out.string()});
    ASSERT_TRUE(child) << child.error();
    // While the window runs (the capture waits more than 4 s) the file names the page shown.
    for (const auto until = std::chrono::steady_clock::now() + 30s;
         session_text().empty() && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(session_text(), pdf.string() + "\n2");
    EXPECT_EQ(wait_exit(*child, 40s), 0);
    const auto shot = read_png(out);
    ASSERT_TRUE(shot);
    const Box page = page_box(*shot);
    ASSERT_GT(page.width(), 200);
    EXPECT_NEAR(double(page.width()) / page.height(), 1000.0 / 300.0, 0.15);
    // The capture closed the window: nothing is presented any more.
    EXPECT_FALSE(std::filesystem::exists(session_file));
}

TEST_F(WindowEndToEnd, PenDragShowsAsARedStroke) {
    PdfSpec doc;
    doc.pages = {text_page(792, 612, "Landscape")};
    const auto pdf = scratch.path() / "wide.pdf";
    ASSERT_TRUE(write_pdf(pdf, doc));
    // No QA capture here: its 4 s would race the drag on a busy machine. The window is
    // grabbed instead, once the page shows and again after the drag.
    auto child = start({"--pdf", pdf.string()});
    ASSERT_TRUE(child) << child.error();
    const auto window = find_window(display, child->pid(), "Brisquel");
    ASSERT_TRUE(window);
    ASSERT_TRUE(wait_for(*window, [&](const platform::RgbaImage& shot) { return page_box(shot).width() > 200; }));
    // Each step waits until the window shows what it did: on a busy machine frames come
    // late, and the slide samples the pointer only once per frame.
    constexpr Box PEN_SWITCH{852, 504, 912, 534};
    auto red_in = [](const platform::RgbaImage& shot) {
        return find_pixels(shot, Box{96, 160, 848, 790}, [](auto r, auto g, auto b) { return r >= 230 && g <= 30 && b <= 30; });
    };
    // "Opcoes" opens the preferences on the "Geral" tab with the pen switch, which the next
    // click turns on.
    ASSERT_TRUE(click_and_wait(*window, 1051, 57, TAB_BAR)) << "the preferences did not open";
    ASSERT_TRUE(click_and_wait(*window, 882, 519, PEN_SWITCH)) << "the pen switch did not change";
    ASSERT_TRUE(xdo({"mousemove", "--window", *window, "300", "400", "mousedown", "1"}));
    // The stroke shows once two frames have sampled two places: nudge the pointer near where
    // the press began until it does, then follow the drag point by point.
    bool started = false;
    for (int i = 0; i < 100 && !started; ++i) {
        ASSERT_TRUE(xdo({"mousemove", "--window", *window, i % 2 ? "300" : "306", "400"}));
        const auto shot = grab(*window);
        started = shot && red_in(*shot).first > 0;
    }
    ASSERT_TRUE(started) << "the press never started a stroke";
    for (int x = 340; x <= 620; x += 40) {
        ASSERT_TRUE(xdo({"mousemove", "--window", *window, std::to_string(x), std::to_string(400 + (x - 300) / 3)}));
        ASSERT_TRUE(wait_for(*window, [&](const platform::RgbaImage& shot) { return red_in(shot).second.right >= x - 4; }))
            << "the stroke did not reach x " << x;
    }
    std::pair<int, Box> red;
    auto spans_the_drag = [&](const platform::RgbaImage& shot) {
        red = red_in(shot);
        return red.first > 400 && red.second.left <= 310 && red.second.right >= 610;
    };
    EXPECT_TRUE(wait_for(*window, spans_the_drag));
    ASSERT_TRUE(xdo({"mouseup", "1"}));
    ASSERT_TRUE(xdo({"mousemove", "--window", *window, "20", "600"}));
    EXPECT_TRUE(wait_for(*window, spans_the_drag));
    EXPECT_LE(red.second.left, 310);
    EXPECT_GE(red.second.right, 610);
    // "Limpar desenhos" removes the page's strokes.
    ASSERT_TRUE(click_and_wait(*window, 924, 543, Box{96, 160, 848, 790}));
    ASSERT_TRUE(xdo({"mousemove", "--window", *window, "20", "600"}));
    EXPECT_TRUE(wait_for(*window, [&](const platform::RgbaImage& shot) { return red_in(shot).first < 20; }));
    child->kill();
}

TEST_F(WindowEndToEnd, UnopenablePdfShowsTheErrorCardAndFailsAfterTheDeadline) {
    PdfSpec doc;
    doc.pages = {PdfPage{}};
    doc.cut_after = 40;
    const auto pdf = scratch.path() / "broken.pdf";
    ASSERT_TRUE(write_pdf(pdf, doc));
    const auto out = scratch.path() / "out.png";
    const auto started = std::chrono::steady_clock::now();
    auto child = start({"--pdf", pdf.string(), "--qa-capture", out.string()}, {"PRALUNE_QA_DEADLINE_S=12"}, true);
    ASSERT_TRUE(child) << child.error();
    const auto window = find_window(display, child->pid(), "Brisquel");
    if (!window) {
        const auto ended = wait_exit(*child, 30s);
        FAIL() << "no window; exit " << (ended ? std::to_string(*ended) : "none") << ", output:\n"
               << child->captured_stdout();
    }
    // The error card, the status text in red on it, shows while the window waits for its deadline.
    const bool card_shown = wait_for(*window, [](const platform::RgbaImage& shot) {
        return find_pixels(shot, SLIDE_AREA, [](auto r, auto g, auto b) {
                   return near(r, 196, 25) && near(g, 65, 25) && near(b, 73, 25);
               }).first > 30;
    });
    const auto exit_code = wait_exit(*child, 40s);
    EXPECT_TRUE(card_shown);
    ASSERT_TRUE(exit_code);
    EXPECT_EQ(*exit_code, 1);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 12s);
    expect_qa_failure_line(child->captured_stdout(), "Error: QA capture: no rendered page within 12 s (");
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(WindowEndToEnd, CaptureThatCannotBeWrittenFails) {
    const auto out = scratch.path() / "no" / "such" / "out.png";
    auto child = start({"--pdf", deck().string(), "--qa-capture", out.string()}, {}, true);
    ASSERT_TRUE(child) << child.error();
    const auto exit_code = wait_exit(*child, 40s);
    ASSERT_TRUE(exit_code);
    EXPECT_EQ(*exit_code, 1);
    expect_qa_failure_line(child->captured_stdout(),
                           "Error: QA capture: the screenshot could not be written to " + out.string() + ": ");
}

// The centre of the selected tab: the fill of the selected label, dark-blue in the light
// theme's panel colours, amber under the dark theme.
std::optional<std::pair<int, int>> selected_tab(const platform::RgbaImage& shot, bool dark) {
    const auto [count, box] = find_pixels(shot, TAB_BAR, [&](auto r, auto g, auto b) {
        return dark ? near(r, 204, 14) && near(g, 142, 14) && near(b, 53, 14) : near(r, 37, 8) && near(g, 64, 8) && near(b, 94, 8);
    });
    if (count < 800) return std::nullopt;
    return std::pair{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
}

TEST_F(WindowEndToEnd, PreferencesTabsThemeNetworkRowsAndReopening) {
    auto child = start({"--pdf", deck().string()}, {"LC_ALL=C.UTF-8"});
    ASSERT_TRUE(child) << child.error();
    const auto window = find_window(display, child->pid(), "Brisquel");
    ASSERT_TRUE(window);
    ASSERT_TRUE(wait_for(*window, [&](const platform::RgbaImage& shot) { return page_box(shot).width() > 200; }));
    auto away = [&] { return xdo({"mousemove", "--window", *window, "20", "700"}); };
    auto tab_at = [&](bool dark, int x, int y) {
        return wait_for(*window, [&](const platform::RgbaImage& shot) {
            const auto tab = selected_tab(shot, dark);
            return tab && std::abs(tab->first - x) < 12 && std::abs(tab->second - y) < 12;
        });
    };
    // The bandwidth line is the section's last line and the only grey text; white text blends
    // to greys at its edges, so the test is where the grey lies, not whether there is any.
    auto bandwidth_line = [&](const platform::RgbaImage& shot) {
        const Box white = find_pixels(shot, PREFERENCES_AREA, [](auto r, auto g, auto b) { return r > 240 && g > 240 && b > 240; }).second;
        const auto [count, grey] = find_pixels(shot, PREFERENCES_AREA, [](auto r, auto g, auto b) {
            return near(r, 180, 3) && near(g, 180, 3) && near(b, 180, 3);
        });
        return count > 20 && grey.bottom > white.bottom + 4;
    };

    // "Opcoes" opens the window on "Geral".
    ASSERT_TRUE(click_and_wait(*window, 1051, 57, TAB_BAR));
    ASSERT_TRUE(away());
    ASSERT_TRUE(tab_at(false, 903, 227));
    // "Dark Mode Appearance" switches the theme: the update strip turns dark.
    ASSERT_TRUE(click_and_wait(*window, 882, 332, STRIP));
    ASSERT_TRUE(away());
    ASSERT_TRUE(wait_for(*window, [&](const platform::RgbaImage& shot) {
        return find_pixels(shot, STRIP, [](auto r, auto g, auto b) { return r < 40 && g < 40 && b < 40; }).first > 20000;
    }));
    ASSERT_TRUE(tab_at(true, 903, 227));

    // "Rede": OMT shows its rows with the bandwidth line, NDI its own without it.
    ASSERT_TRUE(click_and_wait(*window, 1068, 227, TAB_CONTENT));
    ASSERT_TRUE(away());
    ASSERT_TRUE(tab_at(true, 1068, 227));
    if (auto shot = grab(*window); shot) {
        EXPECT_FALSE(bandwidth_line(*shot));
    }
    // The list opens below its box; an item is clicked once it shows.
    constexpr Box OPENED_LIST{860, 382, 1000, 422};
    ASSERT_TRUE(click_and_wait(*window, 960, 350, OPENED_LIST));
    ASSERT_TRUE(click_and_wait(*window, 890, 411, BELOW_LIST));  // "OMT" in the opened list
    ASSERT_TRUE(away());
    EXPECT_TRUE(wait_for(*window, bandwidth_line));
    ASSERT_TRUE(click_and_wait(*window, 960, 350, OPENED_LIST));
    ASSERT_TRUE(click_and_wait(*window, 886, 393, BELOW_LIST));  // "NDI"
    ASSERT_TRUE(away());
    EXPECT_TRUE(wait_for(*window, [&](const platform::RgbaImage& shot) { return !bandwidth_line(shot); }));

    // "Fechar" ends the window; "Opcoes" brings it back on "Rede".
    ASSERT_TRUE(click_and_wait(*window, 1226, 193, TAB_CONTENT));
    ASSERT_TRUE(away());
    ASSERT_TRUE(wait_for(*window, [&](const platform::RgbaImage& shot) { return !selected_tab(shot, true); }));
    ASSERT_TRUE(click_and_wait(*window, 1051, 57, TAB_CONTENT));
    ASSERT_TRUE(away());
    EXPECT_TRUE(tab_at(true, 1068, 227));
    child->kill();
}

TEST_F(WindowEndToEnd, UpdateStripLinksOpenInTheBrowser) {
    FakeOpener opener;
    const auto feed = scratch.write(
        "feed.json", R"json({"schema":1,"product":"brisquel","channel":"stable","platform":"linux-x64",)json"
                     R"json("version":"v9.0.0 (build 9000)","notes":["Nova tela de abertura","Correções"]})json");
    auto child = start({"--pdf", deck().string()},
                       {"LC_ALL=C.UTF-8", "FAKE_CURL_BODY=" + feed.string(), "PATH=" + opener.path_value(),
                        "FAKE_XDG_OPEN_ARGS=" + opener.record().string(), "BRISQUEL_SITE_URL=https://site.example"});
    ASSERT_TRUE(child) << child.error();
    const auto window = find_window(display, child->pid(), "Brisquel");
    ASSERT_TRUE(window);
    // The newer release turns the status into a second link right of the site link. Link
    // text is blue on the strip's light grey (the button's fill is a paler blue).
    auto links = [](const platform::RgbaImage& shot, Box area) {
        return find_pixels(shot, area, [](int r, int, int b) { return b - r > 100; });
    };
    std::pair<int, Box> status;
    ASSERT_TRUE(wait_for(*window, [&](const platform::RgbaImage& shot) {
        status = links(shot, Box{220, 0, 1267, 35});
        return status.first > 60;
    }));
    const int status_x = (status.second.left + status.second.right) / 2;
    const int status_y = (status.second.top + status.second.bottom) / 2;
    // Hovering it shows the notes: a light tooltip over the dark header.
    ASSERT_TRUE(xdo({"mousemove", "--window", *window, std::to_string(status_x), std::to_string(status_y)}));
    EXPECT_TRUE(wait_for(*window, [&](const platform::RgbaImage& shot) {
        return find_pixels(shot, Box{status_x - 250, 36, status_x + 250, 120},
                           [](auto r, auto g, auto b) { return r > 240 && g > 240 && b > 240; })
                   .first > 1500;
    }));
    ASSERT_TRUE(click(*window, status_x, status_y));
    EXPECT_EQ(opener.wait_for_lines(1), "https://site.example/#downloads\n");
    // The site link, at the start of the strip.
    Box site_box;
    ASSERT_TRUE(wait_for(*window, [&](const platform::RgbaImage& shot) {
        site_box = links(shot, Box{0, 0, 219, 35}).second;
        return site_box.width() > 100;
    }));
    ASSERT_TRUE(click(*window, (site_box.left + site_box.right) / 2, (site_box.top + site_box.bottom) / 2));
    EXPECT_EQ(opener.wait_for_lines(2), "https://site.example/#downloads\nhttps://site.example\n");
    child->kill();
}

}  // namespace
}  // namespace pralune::test
