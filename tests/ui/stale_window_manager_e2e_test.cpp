// The real program on a display whose root still names the check window of a window manager
// that is gone (one that crashed, or was replaced and then ended): F5 opens the audience
// window, its keys act, the program runs on, and the X error that the check raised is in its
// log.
#include <gtest/gtest.h>

#include <cmath>

#include "support/pdf_writer.h"
#include "support/scratch_dir.h"
#include "window_rig.h"

namespace pralune::test {
namespace {

using namespace std::chrono_literals;

TEST(StaleWindowManager, F5OpensTheAudienceWindowItsKeysActAndTheXErrorIsLogged) {
    PrivateDisplay display;
    if (!display.ready()) GTEST_SKIP() << "Xvfb is not available";
    ScratchDir scratch;
    PdfSpec doc;
    doc.pages = {text_page(960, 540, "One"), text_page(540, 960, "Two")};
    const auto pdf = scratch.path() / "deck.pdf";
    ASSERT_TRUE(write_pdf(pdf, doc));
    auto program = start_program(display, scratch.path(), {"--pdf", pdf.string()},
                                 {"LC_ALL=C.UTF-8", "LANGUAGE=", "PRALUNE_LOG=error"}, /*keep_output=*/true);
    ASSERT_TRUE(program) << program.error();
    EndsWithTest ends(*program);
    const auto main_window = find_window(display, program->pid(), "Brisquel");
    ASSERT_TRUE(main_window);
    // Once the program is connected: the server forgets the root's properties when its last
    // client leaves.
    ASSERT_TRUE(run_on_display(display, {std::string(PRALUNE_TEST_PROGRAMS) + "/x11_window", "stale-wm-check"}));

    ASSERT_TRUE(xdo(display, {"windowfocus", "--sync", *main_window, "key", "F5"}));
    const auto audience = find_window(display, program->pid(), "Audience View");
    ASSERT_TRUE(audience) << program->captured_stdout();
    const auto png = scratch.path() / "audience.png";
    EXPECT_TRUE(wait_for_shot(display, *audience, png, page_of_aspect(960.0 / 540.0)));
    ASSERT_TRUE(xdo(display, {"windowfocus", "--sync", *audience, "key", "Right"}));
    EXPECT_TRUE(wait_for_shot(display, *audience, png, page_of_aspect(540.0 / 960.0)));

    const auto done = program->try_wait();
    ASSERT_TRUE(done) << done.error();
    EXPECT_FALSE(*done) << "the program ended: " << program->captured_stdout();
    const std::string& log = program->captured_stdout();
    EXPECT_NE(log.find("BadWindow"), std::string::npos) << log;
    EXPECT_NE(log.find("X_GetProperty"), std::string::npos) << log;
}

}  // namespace
}  // namespace pralune::test
