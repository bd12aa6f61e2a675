#pragma once
// Shared pieces of the update-check tests: a private folder, feed bodies, the fake curl's
// settings and a local HTTPS server.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/scratch_dir.h"
#include "update/update_status.h"

namespace pralune::update::fixtures {

// The version the tests say is running.
inline const std::string LOCAL = "v3.2.0 (build 1236)";
// The status text of a check that could not reach the feed.
inline const std::string NO_CONNECTION(TEXT_NO_CONNECTION);

// A private test folder that can also write files into itself.
using TempDir = test::ScratchDir;

// A feed in object form meant for this program, with the given version.
std::string feed_with_version(const std::string& version);

// "up to date", "newer " + version, or the failure text: one comparable line per status.
std::string describe(const UpdateStatus& status);

std::string fake_curl_path();
std::vector<std::string> read_lines(const std::filesystem::path& path);

// Runs build/pralune with `args` and `extra_env`; killed (and nothing given) after 60 s.
std::optional<platform::ExitStatus> run_pralune(const std::vector<std::string>& args,
                                                const std::vector<std::string>& extra_env);

// Environment entries that keep curl off any proxy, so test traffic stays on loopback.
std::vector<std::string> loopback_only_env();

// `openssl s_server -HTTP` on 127.0.0.1 with a certificate made for this test. The feed
// file holds a whole HTTP response, so any status line can be served.
class LocalTlsServer {
public:
    // Gives nothing (and says why on standard error) when openssl cannot be run.
    static std::optional<LocalTlsServer> start(const TempDir& dir);
    LocalTlsServer(LocalTlsServer&&) = default;
    ~LocalTlsServer();

    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string ca_bundle() const { return cert_.string(); }
    // Serves `body` with `status_line` (e.g. "HTTP/1.0 404 Not Found") for the feed path.
    void serve(const std::string& status_line, const std::string& body) const;

private:
    LocalTlsServer(platform::ChildProcess server, std::filesystem::path root, std::filesystem::path cert, int port)
        : server_(std::move(server)), root_(std::move(root)), cert_(std::move(cert)), port_(port) {}

    platform::ChildProcess server_;
    std::filesystem::path root_;
    std::filesystem::path cert_;
    int port_;
};

}  // namespace pralune::update::fixtures
