/*
 * Checks the file that remembers the open document, its page and its slide videos: the exact
 * bytes, the moments it is written or deleted, and the folder it lives in. The controller tests
 * save through a rig with its own state folder and then read the file back. The folder tests call
 * the path lookup directly with a made-up environment, a pair of functions for variables and the
 * temporary folder, so the user's real settings play no part. An empty path is the lookup's way of
 * saying that no acceptable folder was found.
 */
#include "controller/session_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "controller/controller.h"
#include "controller_rig.h"

namespace pralune {
namespace {

using test::ControllerRig;
using test::ScratchDir;

// Reads in binary mode so that the comparison is byte for byte. A missing file gives an empty
// string, so tests of absence ask the file system instead.
std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(SessionFile, ExactBytesWithVideosInPageOrder) {
    ControllerRig rig;
    auto& c = rig.controller;
    c.current_path = "/decks/talk\tone\nnew.pdf";  // written as held, unescaped
    c.current_page = 2;
    // Page 7 is entered before page 3, yet the file must list 3 first.
    c.slide_videos[7] = SlideVideo{"/media/loop.mp4", true};
    c.slide_videos[3] = SlideVideo{"/media/intro.mp4", false};
    c.save_session();
    // A video line holds the word, the page, the flag as 0 or 1 and the path, separated by tabs.
    // Line feeds stand between lines, with none after the last.
    EXPECT_EQ(file_bytes(rig.session_file()),
              "/decks/talk\tone\nnew.pdf\n2\nvideo\t3\t0\t/media/intro.mp4\nvideo\t7\t1\t/media/loop.mp4");
    EXPECT_EQ(session_text("/d.pdf", 0, {}), "/d.pdf\n0");
}

TEST(SessionFile, WithoutADocumentNothingIsTouched) {
    ControllerRig rig;
    rig.controller.current_page = 4;
    rig.controller.save_session();
    // Looks at the folder rather than the file: without a document, saving must not even create
    // the directory.
    EXPECT_FALSE(std::filesystem::exists(rig.state_folder()));
}

TEST(SessionFile, WrittenOnOpenAndGoneOnCloseAndClear) {
    ControllerRig rig;
    auto& c = rig.controller;
    const auto path = rig.pdf("a.pdf");
    ASSERT_TRUE(c.add_pdf_path(path));
    // This page and the video below are leftovers from before the open. The file must show
    // neither, so opening has to reset them before it saves.
    c.current_page = 5;
    c.slide_videos[1] = SlideVideo{"v.mp4", true};
    ASSERT_TRUE(c.open_playlist_item(0));
    EXPECT_EQ(file_bytes(rig.session_file()), path + "\n0");  // reset before the write

    c.current_page = 3;  // a start page set after the open is not in the file yet
    EXPECT_EQ(file_bytes(rig.session_file()), path + "\n0");

    c.close_document();
    EXPECT_FALSE(std::filesystem::exists(rig.session_file()));
    c.close_document();  // deleting a missing file is fine
    // Closing leaves the playlist alone, so entry 0 can still be opened and the file comes back.
    ASSERT_TRUE(c.open_playlist_item(0));
    EXPECT_TRUE(std::filesystem::exists(rig.session_file()));
    c.close_and_clear_playlist();
    EXPECT_FALSE(std::filesystem::exists(rig.session_file()));
}

// Each document keeps its videos for the run, by path: opening another entry, closing (the
// cache reset closes before it reloads) or clearing the playlist and reopening gives them
// back, and the session file lists them again from the open on.
TEST(SessionFile, SlideVideosComeBackWhenTheirDocumentIsOpenedAgain) {
    ControllerRig rig;
    auto& c = rig.controller;
    const auto a = rig.pdf("a.pdf"), b = rig.pdf("b.pdf");
    ASSERT_TRUE(c.add_pdf_path(a) && c.add_pdf_path(b));
    ASSERT_TRUE(c.open_playlist_item(0));
    c.slide_videos[4] = SlideVideo{"/v/intro.mp4", false};
    c.slide_videos[1] = SlideVideo{"/v/loop.mp4", true};
    // Sorted by page, so the video of page 1 comes before that of page 4, although it was added
    // later.
    const std::string a_file = a + "\n0\nvideo\t1\t1\t/v/loop.mp4\nvideo\t4\t0\t/v/intro.mp4";

    // Switching documents has to put the videos of the first one aside under its path before the
    // map is emptied for the second.
    ASSERT_TRUE(c.open_playlist_item(1));
    EXPECT_TRUE(c.slide_videos.empty());
    EXPECT_EQ(file_bytes(rig.session_file()), b + "\n0");
    // Gives the second document a video of its own, which is looked for again after the playlist
    // has been cleared.
    c.slide_videos[0] = SlideVideo{"/v/b.mp4", true};

    ASSERT_TRUE(c.open_playlist_item(0));
    EXPECT_EQ(c.slide_videos.size(), 2u);
    EXPECT_EQ(file_bytes(rig.session_file()), a_file);

    c.close_document();
    EXPECT_TRUE(c.slide_videos.empty());
    ASSERT_TRUE(c.open_playlist_item(0));
    EXPECT_EQ(file_bytes(rig.session_file()), a_file);

    c.close_and_clear_playlist();
    // The document now sits at index 0 instead of 1. Its video is still found because it is
    // remembered by path, not by playlist position.
    ASSERT_TRUE(c.add_pdf_path(b));
    ASSERT_TRUE(c.open_playlist_item(0));
    // Fatal on failure, because indexing the map below would quietly create a missing entry.
    ASSERT_EQ(c.slide_videos.size(), 1u);
    EXPECT_EQ(c.slide_videos[0].path, "/v/b.mp4");

    // A removed video stays removed; "--pdf" takes a document's videos back too.
    c.slide_videos.clear();
    // Leaving the document must record its now empty set of videos. If an empty set were skipped,
    // the earlier video would return when the document is opened again.
    c.open_pdf(a);
    c.open_pdf(b);
    EXPECT_TRUE(c.slide_videos.empty());
    c.open_pdf(a);
    EXPECT_EQ(c.slide_videos.size(), 2u);
}

TEST(SessionFile, ReplacesASymlinkInsteadOfWritingThroughIt) {
    ControllerRig rig;
    auto& c = rig.controller;
    // The save has not run yet, so the folder must be made here to have a place for the link.
    std::filesystem::create_directories(rig.state_folder());
    const auto victim = rig.scratch.write("victim.txt", "precious");
    std::filesystem::create_symlink(victim, rig.session_file());
    c.current_path = "/d.pdf";
    c.save_session();
    // An ordinary write would follow the link and overwrite this file; the save has to replace the
    // link itself.
    EXPECT_EQ(file_bytes(victim), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(rig.session_file()));
    EXPECT_EQ(file_bytes(rig.session_file()), "/d.pdf\n0");
    // Only the file itself is left: no temporary file stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(rig.state_folder()), {}), 1);
}

struct FolderCase {
    const char* name;
    std::map<std::string, std::string> variables;  // values are relative to the scratch folder,
                                                   // except "rel" (a relative path)
    std::string folder;                            // expected, relative to the scratch folder
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

class StateFolder : public ::testing::TestWithParam<FolderCase> {};

// Builds the two lookups the path search needs. The variables are copied into the first function,
// but the second keeps a reference to the scratch folder, so that folder must outlive the returned
// environment.
StateEnvironment environment_of(const ScratchDir& scratch, const std::map<std::string, std::string>& vars) {
    std::map<std::string, std::string> values;
    for (const auto& [name, value] : vars) {
        // Empty and relative values pass through unchanged. Joined to the scratch path they would
        // become valid absolute folders, and the cases that expect them to be ignored would test
        // nothing.
        values[name] = value.empty() || value == "rel" ? value : (scratch.path() / value).string();
    }
    return {[values](const char* name) -> std::optional<std::string> {
                const auto it = values.find(name);
                // An unset variable is reported differently from one that is set but empty; the
                // cases use both.
                if (it == values.end()) return std::nullopt;
                return it->second;
            },
            [&scratch] { return scratch.path() / "tmp"; }};
}

TEST_P(StateFolder, FirstMatchWinsAndIsCreated) {
    const auto& c = GetParam();
    ScratchDir scratch;
    std::filesystem::create_directory(scratch.path() / "tmp");
    const auto path = session_state_path(environment_of(scratch, c.variables));
    const auto expected_folder = scratch.path() / c.folder;
    EXPECT_EQ(path, expected_folder / "session_save.txt");
    // Asking for the path is enough to create the folder, with missing parents; the file itself is
    // not written here.
    EXPECT_TRUE(std::filesystem::is_directory(expected_folder));
}

// The effective user id is part of the name, so users who share one temporary folder do not meet
// in the same place.
const std::string PRIVATE_TEMP = "tmp/pralune_state_" + std::to_string(::geteuid());

// The override names the folder itself, while the other variables are base folders that get
// subfolders appended. An empty variable counts as unset, and a relative XDG_STATE_HOME is skipped
// in favour of HOME. The private temporary folder is used when no variable gives an answer.
INSTANTIATE_TEST_SUITE_P(
    Precedence, StateFolder,
    ::testing::Values(
        FolderCase{"override_wins_and_is_created_with_parents",
                   {{"BRISQUEL_STATE_DIR", "new/deep"}, {"LOCALAPPDATA", "local"}, {"XDG_STATE_HOME", "xdg"}},
                   "new/deep"},
        FolderCase{"empty_override_falls_through",
                   {{"BRISQUEL_STATE_DIR", ""}, {"LOCALAPPDATA", "local"}, {"HOME", "home"}},
                   "local/Ostrevo/Brisquel"},
        FolderCase{"xdg_state_home_before_home", {{"XDG_STATE_HOME", "xdg"}, {"HOME", "home"}},
                   "xdg/Ostrevo/Brisquel"},
        FolderCase{"relative_xdg_state_home_is_ignored", {{"XDG_STATE_HOME", "rel"}, {"HOME", "home"}},
                   "home/.local/state/Ostrevo/Brisquel"},
        FolderCase{"home_state_folder", {{"HOME", "home"}, {"LOCALAPPDATA", ""}},
                   "home/.local/state/Ostrevo/Brisquel"},
        FolderCase{"temporary_folder_last", {}, PRIVATE_TEMP}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SessionFile, TemporaryFolderIsPrivateAndRefusedWhenNotOurs) {
    ScratchDir scratch;
    const auto temp = scratch.path() / "tmp";
    std::filesystem::create_directory(temp);
    const auto env = environment_of(scratch, {});
    const auto folder = scratch.path() / PRIVATE_TEMP;

    // A folder others may write into is not used, nor is a stand-in left behind.
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    // The process umask can strip bits from the mode given to mkdir, so the permissions are set
    // again explicitly.
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    EXPECT_EQ(session_state_path(env), std::filesystem::path());
    // The one entry is the refused folder itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp), {}), 1);
    // The same folder is accepted once others are shut out, which shows that its mode was the
    // reason for the refusal.
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    EXPECT_EQ(session_state_path(env), folder / "session_save.txt");

    // A planted symlink to somewhere else is not used, and nothing is written or deleted.
    std::filesystem::remove(folder);
    const auto elsewhere = scratch.path() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    // The target is a real directory of the same user, so a check that followed the link could
    // accept it.
    std::filesystem::create_directory_symlink(elsewhere, folder);
    EXPECT_EQ(session_state_path(env), std::filesystem::path());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp), {}), 1);
    // Removes the link, not the directory behind it, and frees the name for the next step.
    std::filesystem::remove(folder);

    if (::geteuid() == 0) {  // only root can hand a folder to another user
        // The mode is the accepted 0700 this time, so the foreign owner alone must cause the
        // refusal.
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chown(folder.c_str(), 4242, 4242), 0);
        EXPECT_EQ(session_state_path(env), std::filesystem::path());
    }
}

}  // namespace
}  // namespace pralune
