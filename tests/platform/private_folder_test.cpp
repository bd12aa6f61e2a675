#include "platform/private_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "support/pdf_writer.h"
#include "support/temp_folder.h"

namespace pralune::platform {
namespace {

TEST(PrivateFolder, MakesAFolderOnlyTheUserCanUse) {
    test::TempFolder scratch;
    const auto made = ensure_private_folder(scratch / "mine");
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(*made, scratch / "mine");
    struct stat info {};
    ASSERT_EQ(::stat(made->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(ensure_private_folder(*made), *made);  // an existing private folder is reused
}

TEST(PrivateFolder, NeverUsesAFolderOthersCouldTamperWith) {
    test::TempFolder scratch;
    const auto open_to_all = scratch / "open";
    ASSERT_EQ(::mkdir(open_to_all.c_str(), 0700), 0);
    // The umask could strip bits from the mkdir mode, so chmod makes the folder truly open to all.
    ASSERT_EQ(::chmod(open_to_all.c_str(), 0777), 0);
    const auto target = ensure_private_folder(scratch / "target");
    ASSERT_TRUE(target);
    std::filesystem::create_directory_symlink(*target, scratch / "link");
    test::write_file_bytes(scratch / "file", "x");
    std::vector<std::filesystem::path> refused = {open_to_all, scratch / "link", scratch / "file"};
    // Only root may give a folder away, so other users run the test with the three earlier paths
    // and without this one.
    if (::geteuid() == 0) {
        const auto foreign = scratch / "foreign";
        ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        refused.push_back(foreign);
    }
    for (const auto& wanted : refused) {
        // A fresh private folder takes the place of the refused one.
        const auto used = ensure_private_folder(wanted);
        ASSERT_TRUE(used) << wanted;
        EXPECT_NE(*used, wanted);
        EXPECT_TRUE(used->string().starts_with(wanted.string())) << *used;
        struct stat info {};
        // lstat does not follow links, so a symlink to a good folder would fail the check below
        // instead of passing as its target.
        ASSERT_EQ(::lstat(used->c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_uid, ::geteuid());
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
}

TEST(PrivateTempFolder, StandInGoesWithItsOwnerWantedFolderStays) {
    test::TempFolder scratch;
    {
        auto wanted = PrivateTempFolder::open(scratch.path(), "mine");
        ASSERT_TRUE(wanted) << wanted.error();
        EXPECT_EQ(wanted->path(), scratch / "mine");
        EXPECT_FALSE(wanted->is_stand_in());
    }
    EXPECT_TRUE(is_private_folder(scratch / "mine"));

    ASSERT_EQ(::chmod((scratch / "mine").c_str(), 0777), 0);
    std::filesystem::path stand_in_path;
    {
        auto stand_in = PrivateTempFolder::open(scratch.path(), "mine");
        ASSERT_TRUE(stand_in) << stand_in.error();
        EXPECT_TRUE(stand_in->is_stand_in());
        // The path is copied out because the check after the block needs it once both owners are
        // gone.
        stand_in_path = stand_in->path();
        test::write_file_bytes(stand_in_path / "inside" / "file", "x");
        // At the end of the block moved is destroyed first and stand_in, now moved from, after it.
        // The moved-from object must not count as an owner.
        PrivateTempFolder moved = std::move(*stand_in);  // only the last owner removes it
        EXPECT_TRUE(std::filesystem::exists(stand_in_path));
    }
    EXPECT_FALSE(std::filesystem::exists(stand_in_path));
    // The unsuitable folder was not created by the second open, so it is left in place.
    EXPECT_TRUE(std::filesystem::exists(scratch / "mine"));
    EXPECT_EQ(per_user_name("pralune_x_"), "pralune_x_" + std::to_string(::geteuid()));
}

}  // namespace
}  // namespace pralune::platform
