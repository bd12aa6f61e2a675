// Stands in for the program in its "--render-first-page-png" mode. Argument 2, where the
// PDF path goes, picks what it does; argument 3 is the width, argument 4 the PNG path.
//   png       writes a width x 2 PNG (pixel 0 half transparent, the rest opaque) and exits 0;
//             exits 3 instead when it was given a descriptor beyond the standard three
//   garbage   writes bytes that are no PNG and exits 0
//   nopng     exits 0 without writing anything
//   exit1     writes "{png}.err.txt" and exits 1
//   exit2     writes "{png}.err.txt" and exits 2
//   signal    ends itself with SIGTERM
//   sleep     writes part of a PNG and its pid to "{png}.pid" (whole once it is there), then
//             sleeps for a minute
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/png_codec.h"

namespace {

void write_file(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

bool only_standard_descriptors() {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        // The listing holds one descriptor of its own.
        if (fd > 2 && std::filesystem::read_symlink(entry.path()).string().find("/proc/") == std::string::npos) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return 2;
    const std::string mode = argv[2];
    const std::uint32_t width = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
    const std::string png = argv[4];

    if (mode == "png") {
        if (!only_standard_descriptors()) return 3;
        std::vector<std::uint8_t> rgba(std::size_t{width} * 2 * 4);
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = static_cast<std::uint8_t>(i / 4);
            rgba[i + 1] = 200;
            rgba[i + 2] = 10;
            rgba[i + 3] = 255;
        }
        rgba[3] = 128;
        auto bytes = pralune::platform::encode_png_rgba(rgba, width, 2);
        if (!bytes) return 4;
        write_file(png, std::string(bytes->begin(), bytes->end()));
        return 0;
    }
    if (mode == "garbage") {
        write_file(png, "this is not a PNG file");
        return 0;
    }
    if (mode == "nopng") return 0;
    if (mode == "exit1" || mode == "exit2") {
        write_file(png + ".err.txt", "fake failure");
        return mode == "exit1" ? 1 : 2;
    }
    if (mode == "signal") {
        std::raise(SIGTERM);
        return 0;
    }
    if (mode == "sleep") {
        write_file(png, "\x89PNG partial");
        // Renamed into place, so that a reader never sees it half written.
        write_file(png + ".pid.part", std::to_string(::getpid()));
        std::filesystem::rename(png + ".pid.part", png + ".pid");
        std::this_thread::sleep_for(std::chrono::seconds(60));
        return 0;
    }
    return 5;
}
