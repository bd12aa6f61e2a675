/*
 * Shared helpers for the update tests: they build feed texts, turn a status into comparable text,
 * run the built program, and serve a feed over TLS from the local machine. The TLS server is an
 * openssl child process that serves a folder; start makes the certificate and waits for the port,
 * serve replaces the file behind the feed's URL, and the destructor ends the process. The server's
 * files live in the caller's temporary folder, which therefore has to outlive it. Child processes
 * are polled against a deadline, so a hung one fails the test instead of blocking it.
 */
#include "update_fixtures.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace pralune::update::fixtures {

// The version is inserted without escaping, so it must not contain a quote or a backslash.
std::string feed_with_version(const std::string& version) {
    return R"({"schema":1,"product":"brisquel","channel":"stable","platform":"linux-x64","version":")" + version +
           R"(","notes":["Correções."]})";
}

std::string describe(const UpdateStatus& status) {
    if (status.is_up_to_date()) return "up to date";
    if (const Release* r = status.newer_release()) return "newer " + r->version;
    // Reached only when the status is neither up to date nor newer; the failure text is returned
    // unchanged, so tests can compare it with the TEXT_ constants.
    return *status.failure();
}

std::string fake_curl_path() { return std::string(PRALUNE_TEST_PROGRAMS) + "/fake_curl"; }

// Line ends are dropped and a last line without one still counts. A file that cannot be opened
// gives an empty list.
std::vector<std::string> read_lines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// An empty result means that the program could not be started or waited for, or was still running
// after 60 seconds. A non-zero exit is a normal result, left to the caller to judge.
std::optional<platform::ExitStatus> run_pralune(const std::vector<std::string>& args,
                                                const std::vector<std::string>& extra_env) {
    platform::SpawnOptions options;
    options.argv = {std::string(PRALUNE_BUILD_DIR) + "/pralune"};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.extra_env = extra_env;
    auto child = platform::ChildProcess::spawn(options);
    if (!child) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        auto ended = child->try_wait();
        // Two layers: the outer one is empty when waiting itself failed, the inner one while the
        // child is still running.
        if (!ended) return std::nullopt;
        if (*ended) return *ended;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    child->kill();
    return std::nullopt;
}

std::vector<std::string> loopback_only_env() {
    // Exempts the loopback address from any proxy set in the environment, which could not reach
    // this machine's own server. Both spellings are given, as programs differ in which one they
    // read.
    return {"NO_PROXY=127.0.0.1", "no_proxy=127.0.0.1"};
}

std::optional<LocalTlsServer> LocalTlsServer::start(const TempDir& dir) {
    const auto key = dir.path() / "key.pem";
    const auto cert = dir.path() / "cert.pem";
    const auto root = dir.path() / "www";
    std::filesystem::create_directories(root / "updates/stable");

    platform::SpawnOptions make_cert;
    make_cert.argv = {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key.string(),
                      "-out", cert.string(), "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                      "-days", "1"};
    make_cert.search_path = true;
    make_cert.stderr_mode = platform::ChildOutput::Discard;
    auto made = platform::run_capture(make_cert);
    // Either openssl could not be run or it ran and refused; in both cases the caller gets no
    // server and can skip its test.
    if (!made || made->first.code != 0) {
        std::cerr << "openssl req failed: " << (made ? "non-zero exit" : made.error()) << '\n';
        return std::nullopt;
    }

    // -HTTP serves files relative to the working folder, hence env -C.
    platform::SpawnOptions serve;
    // Port 0 lets the system choose a free one, so parallel test runs do not collide.
    serve.argv = {"env", "-C", root.string(), "openssl", "s_server", "-HTTP", "-accept", "127.0.0.1:0",
                  "-cert", cert.string(), "-key", key.string()};
    serve.search_path = true;
    // Captured because the chosen port can be learned only from this output.
    serve.stdout_mode = platform::ChildOutput::Capture;
    serve.stderr_mode = platform::ChildOutput::Discard;
    auto server = platform::ChildProcess::spawn(serve);
    if (!server) {
        std::cerr << server.error() << '\n';
        return std::nullopt;
    }
    // It names the port it was given on its first line: "ACCEPT 127.0.0.1:PORT".
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        auto ended = server->try_wait();
        // Waiting failed or the server has already ended: no port will come, so go straight to the
        // failure report.
        if (!ended || *ended) break;
        const std::string& out = server->captured_stdout();
        const auto colon = out.find("127.0.0.1:");
        const auto eol = out.find('\n', colon);
        // The line end is required too, since output can arrive in pieces and half a port would
        // still parse as a number.
        if (colon != std::string::npos && eol != std::string::npos) {
            const int port = std::stoi(out.substr(colon + 10, eol - colon - 10));
            // Ownership of the process moves into the returned object, whose destructor kills it.
            return LocalTlsServer(std::move(*server), root, cert, port);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::cerr << "openssl s_server did not start: " << server->captured_stdout() << '\n';
    server->kill();
    return std::nullopt;
}

LocalTlsServer::~LocalTlsServer() { server_.kill(); }

void LocalTlsServer::serve(const std::string& status_line, const std::string& body) const {
    std::ostringstream response;
    // With -HTTP, openssl sends the file as it stands, so the status line and headers have to be
    // in it. Content-Length counts bytes, which is what size() gives for UTF-8 text.
    response << status_line << "\r\nContent-Type: application/json\r\nContent-Length: " << body.size()
             << "\r\nConnection: close\r\n\r\n"
             << body;
    // The temporary stream closes at the end of this statement, so the whole response is on disk
    // before the caller starts a client. Truncation keeps no tail of a longer earlier response.
    std::ofstream(root_ / "updates/stable/latest.json", std::ios::binary | std::ios::trunc) << response.str();
}

}  // namespace pralune::update::fixtures
