// Starting slide videos: the custom command's splitter and placeholders, the launch checks
// and their texts, and fake players on a test PATH that record what they were given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "support/fake_programs.h"
#include "support/scratch_dir.h"
#include "ui/player_arguments.h"
#include "ui/video_launch.h"

namespace pralune::test {
namespace {

using Args = std::vector<std::string>;
using ui::VideoLaunchMode;

// Whitespace, Unicode spaces included, parts arguments outside quotes. Quotes are removed and what
// touches them joins, so x""y is one argument. Inside either kind of quote a backslash is dropped
// and the next character kept: "C:\v\a.mp4" in quotes becomes C:va.mp4. An unclosed quote runs to
// the end of the text.
TEST(PlayerArguments, SplittingRule) {
    const struct {
        const char* text;
        Args expected;
    } rows[] = {
        {"", {}},
        {"  \t\n ", {}},
        {"-f {file} --screen {screen}", {"-f", "{file}", "--screen", "{screen}"}},
        {"--title 'My Show'", {"--title", "My Show"}},
        {"a\xC2\xA0" "b\xE3\x80\x80" "c\xE2\x80\xA8" "d", {"a", "b", "c", "d"}},  // no-break, ideographic, line separator
        {"a  \t  b", {"a", "b"}},
        {"a \"\" '' b", {"a", "b"}},  // empty quoted strings give nothing
        {"x\"\"y", {"xy"}},
        {"\"it's\" 'say \"hi\"'", {"it's", "say \"hi\""}},
        {"C:\\v\\a.mp4", {"C:\\v\\a.mp4"}},            // backslashes outside quotes stay
        {"\"C:\\v\\a.mp4\"", {"C:va.mp4"}},            // inside quotes they escape
        {"\"a\\\"b\" 'c\\'d'", {"a\"b", "c'd"}},
        {"\"open to the end", {"open to the end"}},
        {"'trailing\\", {"trailing"}},
        {"a\xFF b", {"a\xFF", "b"}},                   // a stray byte is text, not a separator
    };
    for (const auto& row : rows) EXPECT_EQ(ui::split_player_arguments(row.text), row.expected) << row.text;
}

// A video path stays one argument even with spaces or quotes in it, so it must not go through the
// splitter. Without {file} in the template the path is added as the last argument. Touching pieces
// join: '{file}'{screen} with /v/a.mp4 and screen 12 gives /v/a.mp412.
TEST(PlayerArguments, PlaceholdersAreFilledInsideEachArgument) {
    const struct {
        const char* arguments_template;
        const char* video;
        std::uint64_t screen;
        Args expected;
    } rows[] = {
        {"-f {file} --screen {screen}", "C:\\v\\a.mp4", 2, {"-f", "C:\\v\\a.mp4", "--screen", "2"}},
        {"--title 'My Show'", "/v/a.mp4", 0, {"--title", "My Show", "/v/a.mp4"}},
        {"", "/v/a.mp4", 0, {"/v/a.mp4"}},
        {"", "/v/my clip.mp4", 0, {"/v/my clip.mp4"}},
        {"--play {file} --fs", "/v/my clip.mp4", 1, {"--play", "/v/my clip.mp4", "--fs"}},
        {"--play={file}", "/v/it's \"live\".mp4", 1, {"--play=/v/it's \"live\".mp4"}},
        {"--screen={screen}", "/v/a 'b'.mp4", 4, {"--screen=4", "/v/a 'b'.mp4"}},
        {"{file}", "/v/{screen}.mp4", 3, {"/v/{screen}.mp4"}},  // the path is never taken for a placeholder
        {"'{file}'{screen}", "/v/a.mp4", 12, {"/v/a.mp412"}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ui::custom_player_arguments(row.arguments_template, row.video, row.screen), row.expected)
            << row.arguments_template << " / " << row.video;
    }
}

// Gives each test a scratch folder with a video file, a folder for PATH and one for the standard
// places. `scratch` must stay the first member, since the initializers of the paths below it use
// it.
class VideoLaunch : public ::testing::Test {
protected:
    ScratchDir scratch;
    // The space in the name is deliberate work for the tests: a path that got split would show up
    // as two arguments. The content is never played.
    std::filesystem::path video = scratch.write("my clip.mp4", "not really a video");
    std::filesystem::path on_path = scratch.path() / "bin";
    std::filesystem::path standard = scratch.path() / "usr_bin";
    // Reads on_path when asked, so a test that reassigns it changes PATH for the next search. Any
    // other variable reads as unset.
    platform::ProgramSearch search{[this](const char* name) -> std::optional<std::string> {
                                       if (std::string_view(name) == "PATH") return on_path.string();
                                       return std::nullopt;
                                   },
                                   {}};

    // The other fields keep their defaults; tests change them one by one on the returned copy.
    ui::VideoLaunch launch(VideoLaunchMode mode) const {
        ui::VideoLaunch l;
        l.mode = mode;
        l.video_path = video.string();
        return l;
    }
    std::filesystem::path executable(const std::filesystem::path& folder, const std::string& name,
                                     std::string_view content) const {
        std::filesystem::create_directories(folder);
        // The folder must lie inside the scratch folder, as the path is made relative to it before
        // writing: the PATH folder and "vlc" give "bin/vlc".
        const auto path = scratch.write((folder / name).lexically_relative(scratch.path()).string(), content);
        ::chmod(path.c_str(), 0755);
        return path;
    }
    // A launch that succeeds gives "started", so one string comparison covers both outcomes and an
    // unexpected start is readable in the failure.
    std::string launch_error(const ui::VideoLaunch& l) const {
        auto launched = ui::launch_video(l, search);
        if (launched) return "started";
        return launched.error();
    }
};

// The rows also fix the order of the checks. With both the custom program and the video empty, the
// program is the one complained about. A program made only of blanks counts as none, yet a path
// with a trailing blank is looked up exactly as given.
TEST_F(VideoLaunch, ChecksAndTextsInOrder) {
    const std::string missing = (scratch.path() / "gone.mp4").string();
    const std::string folder = scratch.path().string();
    // Has the execute permission but is neither a binary nor a script with an interpreter line, so
    // it is found by the search and then fails to start with ENOEXEC.
    const auto bad_vlc = executable(on_path, "vlc", "not a program");
    const auto bad_mpv = executable(standard, "mpv", "not a program");
    // The system's wording depends on the C library, so the expected texts are built from error
    // numbers.
    const std::string exec_error = std::strerror(ENOEXEC);
    struct Row {
        const char* name;
        VideoLaunchMode mode;
        std::string custom_path;
        std::string video_path;
        bool players;  // the unstartable vlc and mpv can be found
        std::string expected;
    };
    // The custom path that names a folder exists, so it passes the lookup and fails only at the
    // start, with EACCES. The VLC row has an mpv within reach, yet expects VLC's error: a failed
    // start does not fall back to the other player.
    const Row rows[] = {
        {"custom, no program", VideoLaunchMode::CustomCommand, "", "", false,
         "Defina o executavel do player em Preferencias > Video."},
        {"custom, blank program", VideoLaunchMode::CustomCommand, " \t\xC2\xA0", video.string(), false,
         "Defina o executavel do player em Preferencias > Video."},
        {"empty video", VideoLaunchMode::Fullscreen, "", "", false, "Arquivo de video vazio"},
        {"missing video", VideoLaunchMode::SystemDefault, "", missing, false, "Video nao encontrado: " + missing},
        {"custom path untrimmed", VideoLaunchMode::CustomCommand, folder + " ", video.string(), false,
         "Executavel nao encontrado: " + folder + " "},
        {"no player", VideoLaunchMode::Fullscreen, "", video.string(), false,
         "Para tocar em fullscreen e fechar ao final, instale VLC ou mpv, ou mude Preferencias > Video para usar o "
         "player padrao / customizado."},
        {"unknown mode acts as fullscreen", static_cast<VideoLaunchMode>(7), "", video.string(), false,
         "Para tocar em fullscreen e fechar ao final, instale VLC ou mpv, ou mude Preferencias > Video para usar o "
         "player padrao / customizado."},
        {"no xdg-open", VideoLaunchMode::SystemDefault, "", video.string(), false,
         "Falha ao abrir video (player padrao): " + std::string(std::strerror(ENOENT))},
        {"custom does not start", VideoLaunchMode::CustomCommand, folder, video.string(), false,
         "Falha ao abrir video (custom): " + std::string(std::strerror(EACCES))},
        {"vlc does not start", VideoLaunchMode::Fullscreen, "", video.string(), true,
         "Falha ao abrir video (VLC): " + exec_error},
    };
    for (const Row& row : rows) {
        ui::VideoLaunch l = launch(row.mode);
        l.custom_player_path = row.custom_path;
        l.video_path = row.video_path;
        // Both places have to be closed for a row without players: no standard folders here, and
        // below a PATH folder that does not exist. The unstartable files stay on disk throughout.
        search.folders = row.players ? std::vector<std::string>{standard.string()} : std::vector<std::string>{};
        const auto saved = on_path;
        if (!row.players) on_path = scratch.path() / "nothing";
        EXPECT_EQ(launch_error(l), row.expected) << row.name;
        // Put back for the next row; the one with players needs the real folder on PATH.
        on_path = saved;
    }
    // With VLC not preferred, mpv is chosen from the standard folder although a vlc lies on PATH,
    // so preference counts before place.
    ui::VideoLaunch l = launch(VideoLaunchMode::Fullscreen);
    l.prefer_vlc = false;
    search.folders = {standard.string()};
    EXPECT_EQ(launch_error(l), "Falha ao abrir video (mpv): " + exec_error);
    EXPECT_EQ(ui::format_vlc_launch_error("x"), "Falha ao abrir video (VLC): x");
    EXPECT_EQ(ui::format_mpv_launch_error("y"), "Falha ao abrir video (mpv): y");
}

// Each row sets up which players exist and where, launches one, and compares the arguments the
// fake recorded with the full expected list. When the preferred player is absent, the other one is
// expected instead.
TEST_F(VideoLaunch, FakePlayersGetTheirArgumentsAndStopWhenKilled) {
    struct Row {
        const char* name;
        bool prefer_vlc;
        std::optional<std::filesystem::path> vlc_folder, mpv_folder;
        bool mpv_folder_first = false;  // a folder named "mpv" stands earlier on PATH
        std::uint64_t screen;
        const char* expected_program;
        // With a known place on the desktop mpv is told a geometry; otherwise it gets the screen
        // number.
        std::optional<ui::PlayerMonitor> monitor = std::nullopt;  // its place, where known
    };
    // Left, top, width and height: mpv is to get this as 1280x1024+1920+0.
    constexpr ui::PlayerMonitor RIGHT_OF_THE_DESK{1920, 0, 1280, 1024};
    const auto bin = on_path;
    const Row rows[] = {
        {"VLC preferred, only in a standard folder; mpv on PATH", true, standard, bin, false, 1, "vlc"},
        {"VLC not preferred, both on PATH", false, bin, bin, false, 0, "mpv"},
        {"VLC preferred, only mpv", true, std::nullopt, bin, false, 2, "mpv"},
        {"VLC not preferred, only VLC", false, bin, std::nullopt, false, 3, "vlc"},
        {"a folder named mpv is passed over", false, std::nullopt, bin, true, 0, "mpv"},
        {"mpv placed by the monitor's place", false, std::nullopt, bin, false, 1, "mpv", RIGHT_OF_THE_DESK},
        {"VLC by its number alone", true, bin, bin, false, 1, "vlc", RIGHT_OF_THE_DESK},
        {"a place off the desktop: mpv by the number", false, std::nullopt, bin, false, 1, "mpv",
         ui::PlayerMonitor{-1280, 0, 1280, 1024}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both folders are emptied for each row, or a player or record from an earlier row could
        // be found.
        std::filesystem::remove_all(bin);
        std::filesystem::remove_all(standard);
        const auto decoy = scratch.path() / "decoy";
        // A folder may carry the execute permission too, so the search must tell it from a
        // program. It comes into play only when the row puts the decoy on PATH.
        std::filesystem::create_directories(decoy / "mpv");
        std::optional<std::filesystem::path> vlc, mpv;
        if (row.vlc_folder) vlc = install_fake(*row.vlc_folder, "vlc", true);
        if (row.mpv_folder) mpv = install_fake(*row.mpv_folder, "mpv", true);
        search.folders = {standard.string()};
        // Empty and relative entries stand before the real folder in every row, and the search has
        // to get past them. With the decoy the value begins with its absolute path.
        std::string path_value = (row.mpv_folder_first ? decoy.string() + ":" : std::string()) + "::relative:" + bin.string();
        // Replaces the fixture's reader with one that holds its own copy of this row's PATH.
        search.env = [path_value](const char* name) -> std::optional<std::string> {
            if (std::string_view(name) == "PATH") return path_value;
            return std::nullopt;
        };

        ui::VideoLaunch l = launch(VideoLaunchMode::Fullscreen);
        l.prefer_vlc = row.prefer_vlc;
        l.screen = row.screen;
        l.monitor = row.monitor;
        auto launched = ui::launch_video(l, search);
        ASSERT_TRUE(launched) << launched.error();
        ASSERT_TRUE(*launched);
        const bool is_vlc = std::string_view(row.expected_program) == "vlc";
        // The player runs on its own time, so its record may not exist yet when the launch
        // returns.
        const auto recorded = wait_record(is_vlc ? *vlc : *mpv);
        ASSERT_TRUE(recorded);
        // The same process id means the returned handle is the player itself and not a shell
        // around it, so killing the handle ends the player.
        EXPECT_EQ(recorded->pid, (*launched)->pid());
        const std::string screen = std::to_string(row.screen);
        // Left is -1280 in the last row, which lies off the desktop, so the screen number is
        // expected there. VLC is checked first below and takes the number even when the place is
        // known.
        const bool placed = row.monitor && row.monitor->left >= 0;
        const Args expected = is_vlc  ? Args{"--fullscreen", "--play-and-exit", "--no-video-title-show",
                                             "--qt-fullscreen-screennumber=" + screen, video.string()}
                              : placed ? Args{"--fs", "--geometry=1280x1024+1920+0", "--keep-open=no", video.string()}
                                       : Args{"--screen=" + screen, "--fs", "--fs-screen=" + screen, "--keep-open=no",
                                              video.string()};
        EXPECT_EQ(recorded->args, expected);
        EXPECT_FALSE(std::filesystem::exists((is_vlc ? mpv : vlc).value_or("none").string() + ".args"));
        // Stopping kills the player and reaps it.
        EXPECT_TRUE(running(recorded->pid));
        (*launched)->kill();
        // An ended process keeps its /proc entry until its parent has waited for it, so a missing
        // entry right after kill() shows that kill() also did the waiting.
        EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(recorded->pid)));
    }
}

// Here a successful launch carries an empty handle: the opener passes the file on to some other
// program, so there is nothing the caller could stop.
TEST_F(VideoLaunch, SystemDefaultOpensThePathAndKeepsNoHandleButReapsIt) {
    const auto opener = install_fake(on_path, "xdg-open");
    auto launched = ui::launch_video(launch(VideoLaunchMode::SystemDefault), search);
    ASSERT_TRUE(launched) << launched.error();
    // The outer result says that the launch worked, the inner one that no player is held.
    EXPECT_FALSE(*launched);
    const auto recorded = wait_record(opener);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->args, Args{video.string()});
    EXPECT_TRUE(gone_within(recorded->pid));  // no zombie left behind
}

// Goes through the same template rules as above, but with a real process: the quoted placeholder
// has to arrive as one argument, --file= followed by the path, space included.
TEST_F(VideoLaunch, CustomPlayerGetsTheVideoPathWhole) {
    const auto player = install_fake(scratch.path() / "custom", "player", true);
    ui::VideoLaunch l = launch(VideoLaunchMode::CustomCommand);
    l.custom_player_path = player.string();
    l.screen = 1;
    for (const auto& [arguments_template, expected] :
         {std::pair<std::string, Args>{"", {video.string()}},
          {"--screen {screen} \"--file={file}\"", {"--screen", "1", "--file=" + video.string()}}}) {
        l.custom_player_args = arguments_template;
        // The same fake is used for both rounds, so the first round's record has to go, or
        // wait_record could return it in place of the new one.
        std::filesystem::remove(player.string() + ".args");
        auto launched = ui::launch_video(l, search);
        ASSERT_TRUE(launched) << launched.error();
        ASSERT_TRUE(*launched);
        const auto recorded = wait_record(player);
        ASSERT_TRUE(recorded);
        EXPECT_EQ(recorded->args, expected) << arguments_template;
        (*launched)->kill();
    }
}

}  // namespace
}  // namespace pralune::test
