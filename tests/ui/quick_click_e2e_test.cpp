// The real program under quick clicks: each click is a move and a click in one go, and the
// pointer stays where it clicked; the window must show what the click did with no more input.
#include <gtest/gtest.h>

#include "support/pdf_writer.h"
#include "support/scratch_dir.h"
#include "window_rig.h"

namespace pralune::test {
namespace {

using namespace std::chrono_literals;

// The status bar of the main window (1268 x 844).
constexpr Box STATUS_BAR{0, 795, 1267, 818};

double mean_brightness(const platform::RgbaImage& shot, Box box) {
    double sum = 0;
    int n = 0;
    for (int y = box.top; y <= box.bottom; ++y) {
        for (int x = box.left; x <= box.right; ++x) {
            const std::uint8_t* p = &shot.pixels[(std::size_t(y) * shot.width + x) * 4];
            sum += (p[0] + p[1] + p[2]) / 3.0;
            ++n;
        }
    }
    return n ? sum / n : 0;
}

class QuickClick : public ::testing::Test {
protected:
    PrivateDisplay display;
    ScratchDir scratch;
    std::string window;

    void SetUp() override {
        if (!display.ready()) GTEST_SKIP() << "Xvfb is not available";
    }

    std::optional<platform::RgbaImage> grab() { return grab_window(display, window, scratch.path() / "grab.png"); }

    // `mousemove X Y click 1`, then waits (30 s at most) for a picture where `seen` holds,
    // without moving the pointer again.
    template <class Seen>
    bool click_then_see(int x, int y, Seen seen) {
        return click_still_and_see(display, window, x, y, scratch.path() / "grab.png", seen, 30s);
    }
    // The same, waiting for `watched` to differ from what it showed before the click.
    bool click_then_change(int x, int y, Box watched) {
        const auto before = grab();
        if (!before) return false;
        return click_then_see(x, y, [&](const platform::RgbaImage& shot) { return crop(shot, watched) != crop(*before, watched); });
    }
};

TEST_F(QuickClick, DarkModeAndANetworkModeChosenFromTheListShowAtOnce) {
    PdfSpec doc;
    doc.pages = {text_page(792, 612, "Quick clicks")};
    const auto pdf = scratch.path() / "deck.pdf";
    ASSERT_TRUE(write_pdf(pdf, doc));
    auto child = start_program(display, scratch.path(), {"--pdf", pdf.string()});
    ASSERT_TRUE(child) << child.error();
    EndsWithTest ends(*child);
    const auto found = find_window(display, child->pid(), "Brisquel");
    ASSERT_TRUE(found);
    window = *found;
    ASSERT_TRUE(wait_for_shot(display, window, scratch.path() / "grab.png", [](const platform::RgbaImage& shot) {
        return find_pixels(shot, SLIDE_AREA, [](auto r, auto g, auto b) { return r >= 250 && g >= 250 && b >= 250; }).first >
               20000;
    }, 30s));

    // "Opcoes" opens the preferences on "Geral".
    ASSERT_TRUE(click_then_change(1051, 63, TAB_BAR)) << "the preferences did not show";
    // "Dark Mode Appearance": the update strip above the header turns dark.
    const auto light = grab();
    ASSERT_TRUE(light);
    ASSERT_GT(mean_brightness(*light, STRIP), 150);
    EXPECT_TRUE(click_then_see(881, 332, [](const platform::RgbaImage& shot) { return mean_brightness(shot, STRIP) < 100; }))
        << "the dark theme did not show";

    // "Rede", then the network mode's list, then "OMT" in it.
    ASSERT_TRUE(click_then_change(1068, 223, TAB_CONTENT)) << "the network tab did not show";
    ASSERT_TRUE(click_then_change(950, 350, Box{872, 362, 1052, 428})) << "the list did not open";
    const Box list_items{872, 365, 1052, 425};
    const auto open_list = grab();
    ASSERT_TRUE(open_list);
    // The list closes, and the status bar's badge leaves the grey of "NET OFF" for the amber
    // of "OMT ARMED" or the red of "OMT ERR".
    EXPECT_TRUE(click_then_see(889, 411, [&](const platform::RgbaImage& shot) {
        const bool closed = crop(shot, list_items) != crop(*open_list, list_items);
        const int coloured = find_pixels(shot, STATUS_BAR, [](auto r, auto g, auto b) {
                                 return (near(r, 226) && near(g, 185) && near(b, 86)) ||
                                        (near(r, 196) && near(g, 65) && near(b, 73));
                             }).first;
        return closed && coloured > 100;
    })) << "the chosen mode did not show";
}

}  // namespace
}  // namespace pralune::test
