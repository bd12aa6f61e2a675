/*
 * Checks that temporary_folder uses TMPDIR only if it names an existing folder and otherwise falls
 * back to /tmp, which must exist on the machine.
 */
#include "platform/temporary_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/pdf_writer.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace pralune {
namespace {

namespace fs = std::filesystem;

TEST(TemporaryFolder, TmpdirNamingNoFolderGivesWayToTmp) {
    test::TempFolder temp;
    ASSERT_TRUE(test::write_file_bytes(temp / "file", "x"));
    // Stays alive past the loop, whose direct setenv calls would otherwise leak into later tests.
    test::ScopedEnv restore("TMPDIR", "");
    struct Case {
        std::string tmpdir;
        fs::path want;
    } cases[] = {
        {temp.path().string(), temp.path()},
        {(temp / "missing" / "deeper").string(), "/tmp"},
        {"", "/tmp"},
        {(temp / "file").string(), "/tmp"},
    };
    for (const auto& c : cases) {
        ::setenv("TMPDIR", c.tmpdir.c_str(), 1);
        // Comparing optionals makes a call that found no folder fail too.
        EXPECT_EQ(platform::temporary_folder(), std::optional(c.want)) << "TMPDIR=" << c.tmpdir;
    }
}

}  // namespace
}  // namespace pralune
