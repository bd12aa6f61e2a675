/*
 * Checks on a real file system that ensure_private_dir creates or reuses a folder closed to other
 * users, and returns an error for anything else found at that path. The foreign-owner check comes
 * last because it needs root and skips the rest of its test.
 */
#include "platform/private_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "support/scratch_dir.h"

namespace pralune::platform {
namespace {

TEST(PrivateDir, MakesAFolderOnlyTheUserCanUse) {
    test::ScratchDir scratch;
    const auto made = ensure_private_dir(scratch.path() / "mine");
    ASSERT_TRUE(made) << made.error();
    struct stat info {};
    ASSERT_EQ(::stat(made->c_str(), &info), 0);
    // The mask keeps only the permission bits, dropping the file type that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(ensure_private_dir(*made));  // an existing private folder is reused

    const auto temp = private_temp_dir();
    ASSERT_TRUE(temp) << temp.error();
    EXPECT_EQ(temp->filename(), "pralune-" + std::to_string(::geteuid()));
}

TEST(PrivateDir, RefusesFoldersOthersCouldTamperWith) {
    test::ScratchDir scratch;
    const auto open_to_all = scratch.path() / "open";
    ASSERT_EQ(::mkdir(open_to_all.c_str(), 0700), 0);
    // mkdir filters its mode through the umask, so the open permissions are set by a separate
    // chmod.
    ASSERT_EQ(::chmod(open_to_all.c_str(), 0777), 0);
    EXPECT_FALSE(ensure_private_dir(open_to_all));

    const auto target = ensure_private_dir(scratch.path() / "target");
    ASSERT_TRUE(target);
    const auto link = scratch.path() / "link";
    std::filesystem::create_directory_symlink(*target, link);
    // The target passed the same call just above, so the refusal can only come from the path being
    // a link.
    EXPECT_FALSE(ensure_private_dir(link));

    scratch.write("file", "x");
    EXPECT_FALSE(ensure_private_dir(scratch.path() / "file"));

    if (::geteuid() != 0) GTEST_SKIP() << "handing a folder to another user needs root";
    const auto foreign = scratch.path() / "foreign";
    ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    const auto refused = ensure_private_dir(foreign);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("owned by another user"), std::string::npos);
}

}  // namespace
}  // namespace pralune::platform
