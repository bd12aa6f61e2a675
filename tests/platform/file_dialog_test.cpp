// The file-open dialog through fake zenity and kdialog programs on a test PATH.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/file_dialog.h"
#include "support/fake_programs.h"
#include "support/scoped_env.h"
#include "support/scratch_dir.h"

namespace pralune::test {
namespace {

TEST(FileDialog, ZenityThenKdialogAndNoProgramIsAFailure) {
    ScratchDir scratch;
    const auto bin = scratch.path() / "bin";
    std::filesystem::create_directories(bin);
    ScopedEnv path("PATH", bin.c_str());
    const platform::FileFilter mp4{"MP4", "mp4"};

    auto none = platform::pick_one_file(mp4);
    ASSERT_FALSE(none);
    EXPECT_NE(none.error().find("zenity"), std::string::npos) << none.error();
    EXPECT_NE(none.error().find("kdialog"), std::string::npos) << none.error();

    const auto kdialog = install_fake(bin, "kdialog");
    std::ofstream(kdialog.string() + ".print") << "/v/from kdialog.mp4\n";
    auto chosen = platform::pick_one_file(mp4);
    ASSERT_TRUE(chosen) << chosen.error();
    EXPECT_EQ(*chosen, "/v/from kdialog.mp4");
    EXPECT_EQ(wait_record(kdialog)->args, (std::vector<std::string>{"--getopenfilename", ".", "MP4 (*.mp4)"}));

    // zenity comes first; printing nothing is a cancelled dialog.
    const auto zenity = install_fake(bin, "zenity");
    chosen = platform::pick_one_file(mp4);
    ASSERT_TRUE(chosen) << chosen.error();
    EXPECT_FALSE(*chosen);
    EXPECT_EQ(wait_record(zenity)->args, (std::vector<std::string>{"--file-selection", "--file-filter=MP4 | *.mp4"}));
    std::ofstream(zenity.string() + ".print") << "/v/clip.mp4\n";
    chosen = platform::pick_one_file(mp4);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, "/v/clip.mp4");
}

}  // namespace
}  // namespace pralune::test
