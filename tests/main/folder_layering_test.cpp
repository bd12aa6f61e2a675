// Lower folders never include higher ones: each folder of src/ may include only the
// folders its library links against.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace pralune {
namespace {

// Scans the source text instead of building anything, so an include counts even in a branch the
// preprocessor would drop. A folder missing from the map is not scanned, so a new one needs its
// own row.
TEST(FolderLayering, NoFolderIncludesAHigherOne) {
    // Each row lists every permitted folder by name because nothing is inherited: "outputs" may
    // use "platform" only since it says so itself.
    const std::map<std::string, std::set<std::string>> allowed = {
        {"platform", {}},
        {"platform_window", {"platform"}},
        {"render_engine", {"platform"}},
        {"update", {"platform"}},
        {"controller", {"platform", "render_engine"}},
        {"outputs", {"platform", "render_engine", "controller"}},
        {"ndi_output", {"platform", "render_engine", "controller", "outputs"}},
        {"omt_output", {"platform", "render_engine", "controller", "outputs"}},
        {"ui", {"platform", "platform_window", "render_engine", "update", "controller", "outputs", "ndi_output",
                "omt_output"}},
        {"cli", {"platform", "render_engine", "update"}},
    };
    // Captures the first folder of a quoted include: "update/feed_check.h" gives "update". Angle
    // brackets and quoted names without a folder do not match.
    const std::regex include(R"re(^\s*#\s*include\s*"([a-z_]+)/)re");
    const std::filesystem::path src = PRALUNE_SOURCE_DIR "/src";
    for (const auto& [folder, may] : allowed) {
        // Stops with the folder's name if it was moved or renamed; the iterator below would throw
        // instead.
        ASSERT_TRUE(std::filesystem::is_directory(src / folder)) << folder;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(src / folder)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path());
            int line_number = 0;
            for (std::string line; std::getline(in, line);) {
                ++line_number;
                std::smatch m;
                if (!std::regex_search(line, m, include)) continue;
                const std::string target = m[1];
                // A folder may include itself, so the rows need not list their own name.
                EXPECT_TRUE(target == folder || may.contains(target))
                    << entry.path().lexically_relative(src).string() << ":" << line_number << " includes " << target;
            }
        }
    }
}

}  // namespace
}  // namespace pralune
