// Stands in for curl in the update-check tests. Driven by its environment:
//   FAKE_CURL_ARGS          file that receives argv[1..], one per line
//   FAKE_CURL_BODY          file whose bytes go to standard output
//   FAKE_CURL_BODY_BYTES    that many 'x' bytes to standard output instead
//   FAKE_CURL_STDERR_BYTES  that many bytes to standard error
//   FAKE_CURL_SIGNAL        signal number to kill itself with at the end
//   FAKE_CURL_EXIT          exit code (default 0)
//   FAKE_CURL_PID_FILE      file that receives its process id (written whole, then renamed)
//   FAKE_CURL_HANG          when set, never exits
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

long env_number(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v ? std::strtol(v, nullptr, 10) : fallback;
}

void write_bytes(std::FILE* out, long count) {
    const std::string chunk(65536, 'x');
    while (count > 0) {
        const long n = count < static_cast<long>(chunk.size()) ? count : static_cast<long>(chunk.size());
        if (std::fwrite(chunk.data(), 1, static_cast<std::size_t>(n), out) != static_cast<std::size_t>(n)) return;
        count -= n;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* path = std::getenv("FAKE_CURL_PID_FILE")) {
        const std::string partial = std::string(path) + ".part";
        std::ofstream(partial) << ::getpid();
        std::rename(partial.c_str(), path);
    }
    if (const char* path = std::getenv("FAKE_CURL_ARGS")) {
        std::ofstream args(path);
        for (int i = 1; i < argc; ++i) args << argv[i] << '\n';
    }
    write_bytes(stderr, env_number("FAKE_CURL_STDERR_BYTES", 0));
    if (const char* path = std::getenv("FAKE_CURL_BODY")) {
        std::ifstream body(path, std::ios::binary);
        std::cout << body.rdbuf();
    }
    std::cout.flush();
    write_bytes(stdout, env_number("FAKE_CURL_BODY_BYTES", 0));
    std::fflush(stdout);
    while (std::getenv("FAKE_CURL_HANG")) ::pause();
    if (const long sig = env_number("FAKE_CURL_SIGNAL", 0); sig > 0) {
        std::signal(static_cast<int>(sig), SIG_DFL);
        std::raise(static_cast<int>(sig));
    }
    return static_cast<int>(env_number("FAKE_CURL_EXIT", 0));
}
