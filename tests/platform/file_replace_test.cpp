#include "platform/file_replace.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scratch_dir.h"

namespace pralune::platform {
namespace {

std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The file written before the rename carries the system's prefix, and it is gone when the
// rename fails (here: the target is a folder that is not empty).
TEST(ReplaceFile, TemporaryNameCarriesThePrefixAndNeverStays) {
    test::ScratchDir scratch;
    const auto target = scratch.path() / "session_save.txt";
    std::filesystem::create_directories(target / "inside");
    const std::string text = "/d.pdf\n0";
    auto replaced = replace_file_with_bytes(target, bytes_of(text));
    ASSERT_FALSE(replaced);
    EXPECT_NE(replaced.error().find((scratch.path() / "pralune_session_save.txt.").string()), std::string::npos)
        << replaced.error();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 1);

    std::filesystem::remove_all(target);
    ASSERT_TRUE(replace_file_with_bytes(target, bytes_of(text)));
    EXPECT_TRUE(file_holds_bytes(target, bytes_of(text)));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 1);
}

}  // namespace
}  // namespace pralune::platform
