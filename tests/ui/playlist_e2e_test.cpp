// The playlist in the real program: PDFs chosen through a fake zenity on PATH, the cards
// with their first-page thumbnails, a double click that loads, and "Subir", "Descer" and
// "Remover" moving the live entry; a missing dialog program is a cancel with one log record.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "support/fake_programs.h"
#include "support/pdf_writer.h"
#include "support/scratch_dir.h"
#include "window_rig.h"

namespace pralune::test {
namespace {

using namespace std::chrono_literals;

struct Colour {
    int r, g, b;
};
constexpr Colour RED{230, 25, 25}, GREEN{25, 200, 50}, BLUE{25, 50, 230};
constexpr Colour AMBER{226, 185, 86};  // "AO VIVO"

// Where things stand in the 1268 x 844 window with the fonts of the setup script.
constexpr Box CARD_1_PICTURE{16, 335, 262, 450};
constexpr Box CARD_2_PICTURE{16, 520, 262, 630};
constexpr Box CARD_1_STATE{180, 312, 262, 334};
constexpr Box CARD_2_STATE{180, 497, 262, 519};
constexpr Box SLIDE_MIDDLE{300, 220, 890, 780};
constexpr Box CARDS{16, 312, 262, 630};
constexpr int ADD_X = 57, ADD_Y = 283;       // "+ Adicionar"
constexpr int CARD_1_X = 140, CARD_1_Y = 400;
constexpr int ROW_Y = 662;                    // the selected entry's buttons
constexpr int UP_X = 101, DOWN_X = 152, REMOVE_X = 213;

int count(const platform::RgbaImage& shot, Box area, Colour c, int tolerance = 30) {
    return find_pixels(shot, area, [&](auto r, auto g, auto b) {
               return std::abs(r - c.r) <= tolerance && std::abs(g - c.g) <= tolerance && std::abs(b - c.b) <= tolerance;
           }).first;
}

// The window has drawn its panels: "+ Adicionar" stands in its fill.
bool add_button_shown(const platform::RgbaImage& shot) {
    return count(shot, Box{ADD_X - 30, ADD_Y - 8, ADD_X + 30, ADD_Y + 8}, Colour{31, 119, 130}, 8) > 300;
}

// A landscape page covered by one colour, so that its thumbnail and its slide tell it apart.
std::filesystem::path deck(const ScratchDir& scratch, const std::string& name, Colour c) {
    PdfPage page;
    page.width = 792;
    page.height = 612;
    page.boxes = {PdfColourBox{0, 0, 792, 612, {c.r / 255.0, c.g / 255.0, c.b / 255.0}}};
    PdfSpec doc;
    doc.pages = {page, page};
    const auto path = scratch.path() / name;
    EXPECT_TRUE(write_pdf(path, doc));
    return path;
}

// What a program that shows no window has said, and whether it still runs.
std::string ended_with(platform::ChildProcess& child) {
    auto state = child.try_wait();
    std::string text = !state ? "unknown state" : !*state ? "still running" : "ended";
    if (state && *state) {
        text += (*state)->code ? " with exit code " + std::to_string(*(*state)->code)
                               : " by signal " + std::to_string((*state)->signal.value_or(0));
    }
    return text + "; output: " + child.captured_stdout();
}

class PlaylistEndToEnd : public ::testing::Test {
protected:
    PrivateDisplay display;
    ScratchDir scratch;

    void SetUp() override {
        if (!display.ready()) GTEST_SKIP() << "Xvfb is not available";
    }

    // A folder for the front of PATH, holding a fake zenity that chooses `choice` when given.
    std::filesystem::path dialog_folder(std::optional<std::string> choice) {
        const auto bin = scratch.path() / "bin";
        std::filesystem::create_directories(bin);
        if (choice) {
            install_fake(bin, "zenity");
            std::ofstream((bin / "zenity").string() + ".print") << *choice;
        }
        return bin;
    }
};

TEST_F(PlaylistEndToEnd, AddedPdfsShowThumbnailsLoadOnDoubleClickAndMoveWithTheRowButtons) {
    const auto a = deck(scratch, "Abertura.pdf", RED);
    const auto b = deck(scratch, "Louvor.pdf", GREEN);
    const auto c = deck(scratch, "Avisos.pdf", BLUE);
    const char* path = std::getenv("PATH");
    const auto bin = dialog_folder(a.string() + "\n" + b.string() + "\n" + c.string() + "\n");
    auto child = start_program(display, scratch.path(), {},
                               {"PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin"), "LC_ALL=C.UTF-8"},
                               true);
    ASSERT_TRUE(child) << child.error();
    const EndsWithTest ends(*child);
    const auto window = find_window(display, child->pid(), "Brisquel");
    ASSERT_TRUE(window) << ended_with(*child);
    const auto grab = scratch.path() / "grab.png";
    // Off the cards (their hover text) and off the slide (the laser follows the pointer).
    auto away = [&] { ASSERT_TRUE(xdo(display, {"mousemove", "--window", *window, "640", "10"})); };
    // A button: the pointer stays on it until the cards show the click's effect.
    auto press = [&](int x, int y) {
        ASSERT_TRUE(click_and_wait(display, *window, x, y, CARDS, grab));
        away();
    };
    auto double_click = [&](int x, int y) {
        ASSERT_TRUE(xdo(display, {"mousemove", "--window", *window, std::to_string(x), std::to_string(y)}));
        ASSERT_TRUE(xdo(display, {"click", "--repeat", "2", "--delay", "120", "1"}));
    };
    auto showing = [&](Box card_1, Colour first, Box card_2, Colour second, Colour slide, Box live_state) {
        return [=](const platform::RgbaImage& shot) {
            return count(shot, card_1, first) > 4000 && count(shot, card_2, second) > 4000 &&
                   count(shot, SLIDE_MIDDLE, slide) > 50000 && count(shot, live_state, AMBER) > 20;
        };
    };
    ASSERT_TRUE(wait_for_shot(display, *window, grab, add_button_shown, 60s));

    // Nothing was loaded, so the last chosen file opens; the first two cards show their pages.
    press(ADD_X, ADD_Y);
    EXPECT_TRUE(wait_for_shot(display, *window, grab, [&](const platform::RgbaImage& shot) {
        return count(shot, CARD_1_PICTURE, RED) > 4000 && count(shot, CARD_2_PICTURE, GREEN) > 4000 &&
               count(shot, SLIDE_MIDDLE, BLUE) > 50000;
    }, 60s));
    EXPECT_EQ(wait_record(bin / "zenity")->args,
              (std::vector<std::string>{"--file-selection", "--multiple", "--separator=", "", "--file-filter=PDF | *.[pP][dD][fF]"}));

    // A double click on the first card loads it and marks it live. The clicks of one double
    // click must reach two frames; on a busy machine that may take another try.
    bool loaded = false;
    for (int attempt = 0; attempt < 5 && !loaded; ++attempt) {
        double_click(CARD_1_X, CARD_1_Y);
        away();
        loaded = wait_for_shot(display, *window, grab, showing(CARD_1_PICTURE, RED, CARD_2_PICTURE, GREEN, RED, CARD_1_STATE), 10s);
    }
    ASSERT_TRUE(loaded);

    // "Descer": the live entry moves down with its file, nothing reloads.
    press(DOWN_X, ROW_Y);
    EXPECT_TRUE(wait_for_shot(display, *window, grab, showing(CARD_1_PICTURE, GREEN, CARD_2_PICTURE, RED, RED, CARD_2_STATE), 30s));
    // "Subir" on the same entry (the selection moved with it) brings it back.
    press(UP_X, ROW_Y);
    EXPECT_TRUE(wait_for_shot(display, *window, grab, showing(CARD_1_PICTURE, RED, CARD_2_PICTURE, GREEN, RED, CARD_1_STATE), 30s));
    // "Remover" on the live entry: the entry now in its place becomes live and is loaded.
    press(REMOVE_X, ROW_Y);
    EXPECT_TRUE(wait_for_shot(display, *window, grab, showing(CARD_1_PICTURE, GREEN, CARD_2_PICTURE, BLUE, GREEN, CARD_1_STATE), 30s));
}

// A deck open and idle, two more PDFs added: after the dialog's frame no input comes, yet
// the new card's thumbnail shows (its result asks for a frame), and then the window idles.
TEST_F(PlaylistEndToEnd, AddedPdfsShowTheirThumbnailsWithoutInputThenTheWindowIdles) {
    const auto a = deck(scratch, "Abertura.pdf", RED);
    const auto b = deck(scratch, "Louvor.pdf", GREEN);
    const auto c = deck(scratch, "Avisos.pdf", BLUE);
    const char* path = std::getenv("PATH");
    const auto bin = dialog_folder(b.string() + "\n" + c.string() + "\n");
    auto child = start_program(display, scratch.path(), {"--pdf", a.string()},
                               {"PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin"), "LC_ALL=C.UTF-8"});
    ASSERT_TRUE(child) << child.error();
    const EndsWithTest ends(*child);
    const auto window = find_window(display, child->pid(), "Brisquel");
    ASSERT_TRUE(window);
    const auto grab = scratch.path() / "grab.png";
    ASSERT_TRUE(wait_for_shot(display, *window, grab, [](const platform::RgbaImage& shot) {
        return add_button_shown(shot) && count(shot, CARD_1_PICTURE, RED) > 4000 && count(shot, SLIDE_MIDDLE, RED) > 50000;
    }, 60s));

    // The click, then the pointer away once the dialog ran: the frame after it is the last input's.
    ASSERT_TRUE(xdo(display, {"mousemove", "--window", *window, std::to_string(ADD_X), std::to_string(ADD_Y)}));
    std::this_thread::sleep_for(150ms);
    ASSERT_TRUE(xdo(display, {"click", "1"}));
    ASSERT_TRUE(wait_record(bin / "zenity", 30s));
    ASSERT_TRUE(xdo(display, {"mousemove", "--window", *window, "640", "10"}));
    EXPECT_TRUE(wait_for_shot(display, *window, grab, [](const platform::RgbaImage& shot) {
        return count(shot, CARD_1_PICTURE, RED) > 4000 && count(shot, CARD_2_PICTURE, GREEN) > 4000 &&
               count(shot, SLIDE_MIDDLE, RED) > 50000;
    }, 60s)) << "the new card's thumbnail never showed: " << grab;

    // Nothing is out any more: at most the status figures' strip once a second.
    const long allowed = idle_ticks_allowed();
    const auto used = quiet_spell_ticks(child->pid(), allowed);
    ASSERT_TRUE(used);
    EXPECT_LE(*used, allowed) << "ticks used in 3 s once the thumbnails showed";
}

TEST_F(PlaylistEndToEnd, MissingDialogProgramIsACancelWithOneLogRecord) {
    auto child = start_program(display, scratch.path(), {}, {"PATH=" + dialog_folder(std::nullopt).string(), "LC_ALL=C.UTF-8"}, true);
    ASSERT_TRUE(child) << child.error();
    const EndsWithTest ends(*child);
    const auto window = find_window(display, child->pid(), "Brisquel");
    ASSERT_TRUE(window) << ended_with(*child);
    ASSERT_TRUE(wait_for_shot(display, *window, scratch.path() / "grab.png", add_button_shown, 60s));
    ASSERT_TRUE(xdo(display, {"mousemove", "--window", *window, std::to_string(ADD_X), std::to_string(ADD_Y)}));
    std::this_thread::sleep_for(150ms);
    ASSERT_TRUE(xdo(display, {"click", "1"}));
    const std::string record = "[pralune::ui] no file dialog: ";
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (child->captured_stdout().find(record) == std::string::npos && std::chrono::steady_clock::now() < until) {
        auto state = child->try_wait();  // reads what the program wrote so far
        ASSERT_TRUE(state && !*state) << "the program ended: " << child->captured_stdout();
        std::this_thread::sleep_for(100ms);
    }
    // A moment more for a second record, which must not come.
    std::this_thread::sleep_for(1s);
    auto state = child->try_wait();
    ASSERT_TRUE(state && !*state) << child->captured_stdout();
    const std::string output = child->captured_stdout();
    const auto first = output.find(record);
    ASSERT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.find(record, first + 1), std::string::npos) << output;
    const std::string line = output.substr(first, output.find('\n', first) - first);
    EXPECT_NE(line.find("zenity"), std::string::npos) << line;
    EXPECT_NE(line.find("kdialog"), std::string::npos) << line;
}

}  // namespace
}  // namespace pralune::test
