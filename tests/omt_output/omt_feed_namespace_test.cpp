// The feed driver over the real OMT sender, its announcement and the stand-in codec, on a
// private network: the probe program runs inside a namespace made for this test.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/namespace_multicast.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace pralune {
namespace {

using test::NAMESPACE_SETUP;

// The probe writes one line per event to the file, which is read only once it has ended.
TEST(OmtFeedNamespace, AReceiverFindsTheSlideAndTheSenderAnnouncesAgainAfterAQualityChange) {
    // The setup is tried alone first, so that a machine without namespaces skips the test while a
    // failing probe still fails it.
    if (test::run_command({"unshare", "-rn", "sh", "-c", NAMESPACE_SETUP}) != 0) {
        GTEST_SKIP() << "cannot create a network namespace with multicast on loopback (unshare -rn); skipped";
    }
    test::TempFolder temp;
    const auto file = (temp / "probe.txt").string();
    const std::string program = PRALUNE_TEST_PROGRAMS "/omt_feed_probe";
    const std::string library_path = "LD_LIBRARY_PATH=" PRALUNE_BUILD_DIR "/standins/vmx";
    // The arguments after the script become $0, $1 and $2: the program, the output file and the
    // LD_LIBRARY_PATH assignment. env sets the variable for the probe alone, and && keeps it from
    // running if the setup fails.
    const std::string script = std::string(NAMESPACE_SETUP) + " && exec env \"$2\" \"$0\" \"$1\"";
    ASSERT_EQ(test::run_command({"unshare", "-rn", "sh", "-c", script, program, file, library_path}, true), 0);

    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 7u) << testing::PrintToString(lines);

    // Takes the number after the first space, so "announce 5000" gives 5000.
    auto port_of = [](const std::string& line) { return std::stoi(line.substr(line.find(' ') + 1)); };
    ASSERT_EQ(lines[0].rfind("announce ", 0), 0u) << lines[0];
    const int first = port_of(lines[0]);
    EXPECT_EQ(lines[1], "packet " + std::to_string(first) + " 64x36 230 120 10 255") << "the slide in B, G, R order";
    EXPECT_EQ(lines[2], "restart");
    ASSERT_EQ(lines[3].rfind("announce ", 0), 0u) << lines[3];
    // The second port comes from its own line and is not compared with the first; either outcome
    // passes.
    const int second = port_of(lines[3]);
    EXPECT_EQ(lines[4], "packet " + std::to_string(second) + " 64x36 230 120 10 255");
    EXPECT_EQ(lines[5], "create 64x36 profile=166 color=601") << "Medium first";
    EXPECT_EQ(lines[6], "create 64x36 profile=199 color=601") << "then a new encoder at High";
}

}  // namespace
}  // namespace pralune
