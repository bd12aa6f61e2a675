#pragma once
// Fake players, openers and dialogs: copies of the fake_player test program under the names
// the program looks for, in folders the tests put on a PATH of their own.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/proc_file.h"

namespace pralune::test {

// What a fake program was started with.
struct Recorded {
    int pid = -1;
    std::vector<std::string> args;  // after the program
};

// Installs the fake as `folder/name`. With `stay` it keeps running until killed.
inline std::filesystem::path install_fake(const std::filesystem::path& folder, const std::string& name,
                                          bool stay = false) {
    std::filesystem::create_directories(folder);
    const auto path = folder / name;
    std::filesystem::copy_file(std::string(PRALUNE_TEST_PROGRAMS) + "/fake_player", path,
                               std::filesystem::copy_options::overwrite_existing);
    if (stay) std::ofstream(path.string() + ".stay") << "";
    return path;
}

// Reads the record the fake at `path` left, waiting for it up to `timeout`.
inline std::optional<Recorded> wait_record(const std::filesystem::path& path,
                                           std::chrono::seconds timeout = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    const std::string record = path.string() + ".args";
    while (std::chrono::steady_clock::now() < until) {
        if (std::ifstream in(record, std::ios::binary); in) {
            Recorded r;
            std::string line;
            if (std::getline(in, line)) r.pid = std::stoi(line);
            while (std::getline(in, line)) r.args.push_back(line);
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

// True once no process `pid` exists, not even as a zombie waiting to be reaped.
inline bool gone_within(int pid, std::chrono::seconds timeout = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        if (!std::filesystem::exists("/proc/" + std::to_string(pid))) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

inline bool running(int pid) {
    std::istringstream stat(read_proc_file("/proc/" + std::to_string(pid) + "/stat"));
    std::string pid_field, name, state;
    return stat >> pid_field >> name >> state && state != "Z";
}

}  // namespace pralune::test
