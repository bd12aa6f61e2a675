// The presenter desk in the real program's window: the next page fitted into its box, and a
// slide video attached through the dialog (a fake zenity) and played to its end in the real
// mpv.
#include <gtest/gtest.h>

#include <fstream>

#include "support/fake_programs.h"
#include "platform/program_search.h"
#include "support/pdf_writer.h"
#include "support/proc_file.h"
#include "support/scratch_dir.h"
#include "window_rig.h"

namespace pralune::test {
namespace {

using namespace std::chrono_literals;

// The next-slide block of the presenter desk.
constexpr Box NEXT_SLIDE_AREA{905, 235, 1262, 470};

// The children of `parent` named `name`.
std::vector<int> children_named(int parent, const std::string& name) {
    std::vector<int> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string text = read_proc_file(entry.path() / "stat");
        const auto open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        std::string state;
        int ppid = 0;
        rest >> state >> ppid;
        // An ended child not yet reaped has no command line left to read.
        if (state == "Z") continue;
        if (ppid == parent && text.substr(open + 1, close - open - 1) == name) found.push_back(std::stoi(pid));
    }
    return found;
}

std::vector<std::string> command_line(int pid) {
    std::istringstream in(read_proc_file("/proc/" + std::to_string(pid) + "/cmdline"));
    std::vector<std::string> args;
    std::string arg;
    while (std::getline(in, arg, '\0')) args.push_back(arg);
    return args;
}

TEST(DeskWindow, PortraitPreviewThenAVideoPlayedToItsEndInMpv) {
    PrivateDisplay display;
    if (!display.ready()) GTEST_SKIP() << "Xvfb is not available";
    const auto mpv = platform::find_in_path("mpv");
    if (!mpv) GTEST_SKIP() << "mpv is not installed (scripts/setup.sh installs it)";
    ScratchDir scratch;

    // A one-second clip made by mpv itself from its built-in test picture.
    const auto clip = scratch.path() / "one second.mp4";
    platform::SpawnOptions make;
    make.argv = {*mpv, "--no-config", "av://lavfi:testsrc=duration=1:size=320x240:rate=25", "--o=" + clip.string(),
                 "--of=mp4", "--ovc=mpeg4"};
    make.stdout_mode = platform::ChildOutput::Discard;
    make.stderr_mode = platform::ChildOutput::Discard;
    make.extra_env = {"LC_ALL=C.UTF-8"};
    auto made = platform::run_capture(make);
    ASSERT_TRUE(made) << made.error();
    ASSERT_EQ(made->first.code, 0);
    ASSERT_GT(std::filesystem::file_size(clip), 1000u);

    const auto bin = scratch.path() / "bin";
    const auto zenity = install_fake(bin, "zenity");
    std::ofstream(zenity.string() + ".print") << clip.string() << "\n";

    PdfSpec doc;
    doc.pages.resize(2);
    doc.pages[0].width = 800;  // wide; the next page is the tall one
    doc.pages[0].height = 450;
    doc.pages[1].width = 300;
    doc.pages[1].height = 600;
    const auto pdf = scratch.path() / "deck.pdf";
    ASSERT_TRUE(write_pdf(pdf, doc));

    auto child = start_program(display, scratch.path(), {"--pdf", pdf.string()},
                               {"LC_ALL=C.UTF-8", "PATH=" + bin.string() + ":/usr/bin:/bin"});
    ASSERT_TRUE(child) << child.error();
    const auto window = find_window(display, child->pid(), "Brisquel");
    ASSERT_TRUE(window);
    const auto grab = scratch.path() / "grab.png";
    std::optional<platform::RgbaImage> shot;
    auto wait_for = [&](auto seen) {
        return wait_for_shot(display, *window, grab, [&](const platform::RgbaImage& s) {
            shot = s;
            return seen(s);
        }, 30s);
    };
    auto xdo = [&](std::vector<std::string> args) { return test::xdo(display, std::move(args)); };
    const auto play_fill = colour(31, 119, 130);

    // The portrait next page stands in the box at the box's full height, narrower than it.
    const float box_height = 0.5625f * (370 - 32 - 24);
    ASSERT_TRUE(wait_for([&](const platform::RgbaImage& s) {
        const auto white = find_pixels(s, NEXT_SLIDE_AREA, colour(255, 255, 255, 3)).second;
        return white.height() > box_height - 3 && find_pixels(s, DESK_AREA, play_fill).first > 500;
    }));
    const Box preview = find_pixels(*shot, NEXT_SLIDE_AREA, colour(255, 255, 255, 3)).second;
    EXPECT_NEAR(preview.height(), box_height, 3);
    EXPECT_NEAR(preview.width(), box_height / 2, 3);

    // "+ Adicionar video neste slide" asks the dialog for the clip.
    const Box add = find_pixels(*shot, DESK_AREA, play_fill).second;
    ASSERT_TRUE(xdo({"mousemove", "--window", *window, std::to_string((add.left + add.right) / 2),
                     std::to_string((add.top + add.bottom) / 2), "click", "1"}));
    ASSERT_TRUE(xdo({"mousemove", "--window", *window, "150", "700"}));
    ASSERT_TRUE(wait_for([&](const platform::RgbaImage& s) {
        return find_pixels(s, DESK_AREA, colour(58, 64, 64)).first > 500;  // "Remover video"
    }));
    const Box play = find_pixels(*shot, DESK_AREA, play_fill).second;
    const auto idle_button = crop(*shot, play);

    // V starts mpv full screen on the first monitor, placed by its place and size; the program
    // sees it end.
    (void)xdo({"windowfocus", "--sync", *window});
    ASSERT_TRUE(xdo({"key", "v"}));
    // Its command line is read at first sight: the clip lasts a second.
    std::vector<int> players;
    std::vector<std::string> player_command;
    for (const auto deadline = std::chrono::steady_clock::now() + 30s;
         player_command.empty() && std::chrono::steady_clock::now() < deadline;) {
        players = children_named(child->pid(), "mpv");
        if (!players.empty()) player_command = command_line(players[0]);
        if (player_command.empty()) std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(player_command, (std::vector<std::string>{*mpv, "--fs", "--geometry=1920x1080+0+0", "--keep-open=no", clip.string()}));
    EXPECT_TRUE(gone_within(players[0], 60s));
    // "Tocar fullscreen (V)" again, exactly as before.
    EXPECT_TRUE(wait_for([&](const platform::RgbaImage& s) { return crop(s, play) == idle_button; }));
    EXPECT_TRUE(running(child->pid()));
    child->kill();
}

}  // namespace
}  // namespace pralune::test
