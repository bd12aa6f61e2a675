// The real curl against a local HTTPS server with a certificate made for the test.
#include "update/update_fetch.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "update_fixtures.h"

namespace pralune::update {
namespace {

using namespace fixtures;

// One served response and the line describe() must give for it. A check that fails for whatever
// reason is expected to read NO_CONNECTION.
struct TlsCase {
    const char* name;
    std::string status_line;
    std::string body;
    // When false, curl is not given the server's certificate, so the handshake should fail before
    // the body matters.
    bool trusted;
    std::string expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TlsCase& c, std::ostream* os) { *os << c.name; }

class UpdateOverTls : public ::testing::TestWithParam<TlsCase> {};

TEST_P(UpdateOverTls, RealClientOutcome) {
    const TlsCase& c = GetParam();
    TempDir dir;
    // Declared after dir, so it is destroyed first, while the folder still exists.
    auto server = LocalTlsServer::start(dir);
    if (!server) GTEST_SKIP() << "openssl could not run a local TLS server";
    server->serve(c.status_line, c.body);

    UpdateFetchOptions options;  // the system's curl
    options.host = server->host();
    options.extra_env = loopback_only_env();
    // The certificate is made for this run, so no system store knows it; this variable makes curl
    // accept it.
    if (c.trusted) options.extra_env.push_back("CURL_CA_BUNDLE=" + server->ca_bundle());
    EXPECT_EQ(describe(run_update_fetch(options)), c.expected);
}

// certificate_not_trusted serves the same response as up_to_date, so only trust can change the
// result. The oversized body is 256 * 1024 + 1 bytes. Names become test name suffixes, so keep
// them unique and limited to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateOverTls,
    ::testing::Values(
        TlsCase{"up_to_date", "HTTP/1.0 200 OK", feed_with_version(LOCAL), true, "up to date"},
        TlsCase{"newer", "HTTP/1.0 200 OK", feed_with_version("v3.2.1 (build 1240)"), true, "newer v3.2.1 (build 1240)"},
        TlsCase{"not_found", "HTTP/1.0 404 Not Found", "{}", true, NO_CONNECTION},
        TlsCase{"body_over_the_limit", "HTTP/1.0 200 OK", std::string(262145, ' '), true, NO_CONNECTION},
        TlsCase{"certificate_not_trusted", "HTTP/1.0 200 OK", feed_with_version(LOCAL), false, NO_CONNECTION}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateOverTls, NothingListening) {
    // A port that was free a moment ago.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed, so sin_port is 0 and bind lets the kernel pick a free port.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Reads back the port the kernel chose, in network byte order, hence ntohs below.
    ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    ::close(s);

    UpdateFetchOptions options;
    options.host = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    options.extra_env = loopback_only_env();
    EXPECT_EQ(describe(run_update_fetch(options)), NO_CONNECTION);
}

}  // namespace
}  // namespace pralune::update
