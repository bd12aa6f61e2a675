/*
 * Tests the download step of the update check by running a fake curl in place of the real one.
 * Settings passed in the child's environment tell the fake what to print and how to end, and it
 * records its arguments in a file of the test's temporary folder. From there the tests check the
 * exact command line, the status made from each way the client can end, the host rule, the
 * settings read from the environment, and the background check that delivers its status through a
 * receiver.
 */
#include "update/update_fetch.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "update_fixtures.h"

namespace pralune::update {
namespace {

using namespace fixtures;

// Options that run the fake curl with `settings` ("NAME=value") in its environment.
UpdateFetchOptions fake_options(const TempDir& dir, std::vector<std::string> settings) {
    // The host has a port so that the tests see it carried into the URL. Since the argument record
    // is always requested, a missing args.txt shows that the fake client never ran.
    UpdateFetchOptions options;
    options.curl_path = fake_curl_path();
    options.host = "updates.test:8443";
    options.extra_env = std::move(settings);
    options.extra_env.push_back("FAKE_CURL_ARGS=" + (dir.path() / "args.txt").string());
    return options;
}

TEST(UpdateFetch, RunsTheClientWithExactlyTheseArguments) {
    TempDir dir;
    const auto body = dir.write("body.json", feed_with_version(LOCAL));
    EXPECT_EQ(describe(run_update_fetch(fake_options(dir, {"FAKE_CURL_BODY=" + body.string()}))), "up to date");
    // Order matters as well as content: curl honours --disable, which skips the user's own
    // configuration file, only as the first argument. "=https" allows that protocol alone, and
    // --fail makes an HTTP error status a non-zero exit.
    const std::vector<std::string> expected = {
        "--disable", "--fail", "--silent", "--show-error", "--proto", "=https",
        "--connect-timeout", "5", "--max-time", "12", "--max-filesize", "262144",
        "--user-agent", "Brisquel-Update/1", "https://updates.test:8443/updates/stable/latest.json"};
    EXPECT_EQ(read_lines(dir.path() / "args.txt"), expected);
}

// The expected text is the one describe gives for the resulting status.
struct FakeCase {
    const char* name;
    std::string body;                   // served from a file when not empty
    std::vector<std::string> settings;  // further fake curl settings
    std::string expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FakeCase& c, std::ostream* os) { *os << c.name; }

class UpdateFetchOutcome : public ::testing::TestWithParam<FakeCase> {};

TEST_P(UpdateFetchOutcome, MapsTheClientOutcome) {
    const FakeCase& c = GetParam();
    TempDir dir;
    std::vector<std::string> settings = c.settings;
    // With an empty body the setting is left out altogether, so the fake gets no file to serve;
    // cases such as the oversized one rely on this to choose their own output.
    if (!c.body.empty()) settings.push_back("FAKE_CURL_BODY=" + dir.write("body.json", c.body).string());
    EXPECT_EQ(describe(run_update_fetch(fake_options(dir, settings))), c.expected);
}

// The two failing clients are given a valid feed for v9.0.0, so a fetch that looked at the output
// before the way the client ended would answer "newer v9.0.0 (build 1)" and fail the case.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateFetchOutcome,
    ::testing::Values(
        FakeCase{"up_to_date", feed_with_version(LOCAL), {}, "up to date"},
        FakeCase{"newer", feed_with_version("v3.3.0 (build 1300)"), {}, "newer v3.3.0 (build 1300)"},
        FakeCase{"empty_body", "", {}, std::string(TEXT_INVALID_FEED)},
        FakeCase{"exit_not_zero", feed_with_version("v9.0.0 (build 1)"), {"FAKE_CURL_EXIT=22"}, NO_CONNECTION},
        // Killed before it could exit: no exit code at all, which is not success.
        FakeCase{"killed_by_signal", feed_with_version("v9.0.0 (build 1)"),
                 {"FAKE_CURL_SIGNAL=" + std::to_string(SIGKILL)}, NO_CONNECTION},
        // 8 MB with exit 0: kept up to one byte over the limit, the rest drained.
        FakeCase{"oversized_output", "", {"FAKE_CURL_BODY_BYTES=8000000"}, std::string(TEXT_TOO_LARGE)},
        // Megabytes on stderr must not stall the client: nothing there can fill up.
        FakeCase{"flood_on_stderr", feed_with_version(LOCAL), {"FAKE_CURL_STDERR_BYTES=4000000"}, "up to date"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateFetch, MissingClientCannotCheck) {
    TempDir dir;
    auto options = fake_options(dir, {});
    // A name inside the fresh temporary folder, where nothing has created it. A client that cannot
    // start is reported differently from one that ran and failed, which gives NO_CONNECTION.
    options.curl_path = (dir.path() / "no-curl").string();
    EXPECT_EQ(describe(run_update_fetch(options)), TEXT_CANNOT_CHECK);
}

TEST(UpdateFetch, HostSettingMayNameOnlyAHostAndPort) {
    // The port, when there is a colon, must be 1 to 65535 in digits only, hence 0, 65536, 44a and
    // an empty port are refused. The host part may not be empty or have an empty label, and a
    // scheme, path, user, query, fragment, white space or bracketed IPv6 address is refused too.
    const std::pair<std::string, bool> cases[] = {
        {"downloads.ostrevo.com", true}, {"127.0.0.1:8443", true}, {"Updates-1.example:1", true},
        {"localhost:65535", true},       {"", false},              {"evil.example/x", false},
        {"user@evil.example", false},    {"a.example?q=1", false}, {"a.example#f", false},
        {"https://a.example", false},    {"a.example:0", false},   {"a.example:65536", false},
        {"a.example:", false},           {":443", false},          {"a..example", false},
        {".a.example", false},           {"a example", false},     {"[::1]:443", false},
        {"a.example:44a", false},        {"a.example\n", false}};
    for (const auto& [host, valid] : cases) EXPECT_EQ(is_valid_update_host(host), valid) << '"' << host << '"';

    // A refused setting never reaches the client.
    TempDir dir;
    auto options = fake_options(dir, {});
    // Put into the URL unchecked, this value would push the fixed feed path into a query string
    // and ask for /x instead.
    options.host = "evil.example/x?";
    EXPECT_EQ(describe(run_update_fetch(options)), TEXT_CANNOT_CHECK);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "args.txt"));
}

TEST(UpdateFetch, SettingsComeFromTheEnvironment) {
    ::unsetenv("BRISQUEL_CURL");
    ::unsetenv("BRISQUEL_UPDATE_HOST");
    // Read after both variables are cleared, so values from the surrounding environment cannot
    // hide the defaults.
    auto defaults = update_fetch_options_from_environment();
    EXPECT_EQ(defaults.curl_path, "/usr/bin/curl");
    EXPECT_EQ(defaults.host, DEFAULT_UPDATE_HOST);

    ::setenv("BRISQUEL_CURL", "/opt/curl", 1);
    ::setenv("BRISQUEL_UPDATE_HOST", "127.0.0.1:9", 1);
    // Both variables are cleared again right after this call, before the checks, so that later
    // tests in the same process do not inherit them.
    auto set = update_fetch_options_from_environment();
    ::unsetenv("BRISQUEL_CURL");
    ::unsetenv("BRISQUEL_UPDATE_HOST");
    EXPECT_EQ(set.curl_path, "/opt/curl");
    EXPECT_EQ(set.host, "127.0.0.1:9");
}

TEST(UpdateFetch, CheckDeliversExactlyOneStatusThenCloses) {
    // Declared before the receiver and so destroyed after it: the client reads its body from this
    // folder while the check runs.
    TempDir dir;
    const auto body = dir.write("body.json", feed_with_version("v3.2.0 (build 1237)"));
    auto receiver = start_update_check(fake_options(dir, {"FAKE_CURL_BODY=" + body.string()}));
    auto status = receiver.recv_for(std::chrono::seconds(20));
    ASSERT_TRUE(status);
    EXPECT_EQ(describe(*status), "newer v3.2.0 (build 1237)");
    // Disconnected, not a timeout: the sending side has to close after its one status, so a reader
    // that waits for more is released.
    EXPECT_EQ(receiver.recv_for(std::chrono::seconds(20)).error(), RecvError::Disconnected);
}

}  // namespace
}  // namespace pralune::update
