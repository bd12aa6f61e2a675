// "--check-updates" of build/pralune end to end, with the fake client and with the real one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "update_fixtures.h"

namespace pralune::update {
namespace {

using namespace fixtures;

// Compared byte for byte with the file the program writes, so member order, the lack of white
// space and the lack of a final newline all count. It also carries the program's own version and
// has to change along with it.
const std::string UP_TO_DATE_DOCUMENT = R"j({"available":null,"current":"v3.2.0 (build 1236)","result":"PASS"})j";

// Binary mode keeps line endings as written. A file that cannot be opened gives an empty string,
// so a missing result shows up as a text mismatch.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(CheckUpdatesMode, WithFakeClient) {
    TempDir dir;
    const auto body = dir.write("body.json", feed_with_version(LOCAL));
    const std::vector<std::string> env = {"BRISQUEL_CURL=" + fake_curl_path(), "BRISQUEL_UPDATE_HOST=updates.test",
                                          "FAKE_CURL_BODY=" + body.string(), "PRALUNE_NO_MESSAGE_BOX=1"};

    const auto passed_path = dir.path() / "passed.json";
    const auto passed = run_pralune({"--check-updates", passed_path.string()}, env);
    ASSERT_TRUE(passed);
    EXPECT_EQ(passed->code, 0);
    EXPECT_EQ(read_file(passed_path), UP_TO_DATE_DOCUMENT);

    // The feed body stays configured, so the exit code alone separates this run from the passing
    // one.
    auto failing_env = env;
    failing_env.push_back("FAKE_CURL_EXIT=6");
    // A path of its own: the file left by the passing run would otherwise defeat the check that a
    // failed run writes nothing.
    const auto failed_path = dir.path() / "failed.json";
    const auto failed = run_pralune({"--check-updates", failed_path.string()}, failing_env);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code, 1);
    EXPECT_FALSE(std::filesystem::exists(failed_path));
}

TEST(CheckUpdatesMode, WithRealClientOverTls) {
    TempDir dir;
    auto server = LocalTlsServer::start(dir);
    if (!server) GTEST_SKIP() << "openssl could not run a local TLS server";
    std::vector<std::string> env = loopback_only_env();
    // The server's certificate is known to no system store; curl accepts it only because
    // CURL_CA_BUNDLE names it.
    env.insert(env.end(), {"BRISQUEL_UPDATE_HOST=" + server->host(), "CURL_CA_BUNDLE=" + server->ca_bundle(),
                           "PRALUNE_NO_MESSAGE_BOX=1"});

    server->serve("HTTP/1.0 200 OK", feed_with_version(LOCAL));
    const auto passed_path = dir.path() / "passed.json";
    const auto passed = run_pralune({"--check-updates", passed_path.string()}, env);
    ASSERT_TRUE(passed);
    EXPECT_EQ(passed->code, 0);
    EXPECT_EQ(read_file(passed_path), UP_TO_DATE_DOCUMENT);

    // The fetch passes --fail, so curl turns the 404 into a non-zero exit and the program ends
    // with code 1.
    server->serve("HTTP/1.0 404 Not Found", "");
    const auto failed_path = dir.path() / "failed.json";
    const auto failed = run_pralune({"--check-updates", failed_path.string()}, env);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code, 1);
    EXPECT_FALSE(std::filesystem::exists(failed_path));
}

}  // namespace
}  // namespace pralune::update
