#pragma once
// A folder holding "xdg-open" as the fake opener, for a test's PATH, and the file in which
// the fake records each address it is given.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/scratch_dir.h"

namespace pralune::test {

class FakeOpener {
public:
    FakeOpener() {
        std::filesystem::create_directories(bin());
        std::filesystem::create_symlink(std::string(PRALUNE_TEST_PROGRAMS) + "/fake_xdg_open", bin() / "xdg-open");
    }
    std::filesystem::path bin() const { return dir_.path() / "bin"; }
    std::filesystem::path record() const { return dir_.path() / "opened.txt"; }
    // PATH with the fake first.
    std::string path_value() const {
        const char* old = std::getenv("PATH");
        return bin().string() + ":" + (old ? old : "/usr/bin:/bin");
    }
    std::string recorded() const {
        std::ifstream in(record());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Waits until the record holds `lines` lines (the opener is not waited for).
    std::string wait_for_lines(std::size_t lines, std::chrono::seconds timeout = std::chrono::seconds(20)) const {
        const auto until = std::chrono::steady_clock::now() + timeout;
        std::string text = recorded();
        while (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) < lines &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            text = recorded();
        }
        return text;
    }

private:
    ScratchDir dir_;
};

}  // namespace pralune::test
