// Finding players: PATH order, what counts as a program, the standard folders after PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/program_search.h"
#include "support/scratch_dir.h"

namespace pralune::test {
namespace {

// Stands in for the real environment and knows only PATH. No value means PATH is unset, which is
// not the same as empty. The lambda keeps its own copy of the value, so the reader can outlive the
// argument.
platform::EnvReader path_is(std::optional<std::string> value) {
    return [value](const char* name) -> std::optional<std::string> {
        if (std::string_view(name) == "PATH") return value;
        return std::nullopt;
    };
}

TEST(ProgramSearch, OnlyExecutableFilesInAbsoluteFoldersCount) {
    ScratchDir scratch;
    const std::string root = scratch.path().string();
    // Writes a small script and then sets its exact mode, so that the execute bits alone decide
    // whether it counts as a program.
    auto program = [&](const std::string& relative, mode_t mode) {
        const auto p = scratch.write(relative, "#!/bin/sh\n");
        ::chmod(p.c_str(), mode);
        return p.string();
    };
    // Folders normally carry execute bits too, so checking permission alone would wrongly accept
    // this one.
    std::filesystem::create_directories(scratch.path() / "folder/mpv");
    program("plain/mpv", 0644);
    const std::string good = program("good/mpv", 0755);
    const std::string later = program("later/mpv", 0755);
    const std::string standard = program("standard/mpv", 0755);

    // The rows run against the files made above. In the row starting "::.:good:" the split gives
    // two empty entries, then "." and "good", all of which must be passed over before the later
    // folder is reached.
    const struct {
        const char* name;
        std::optional<std::string> path;
        std::optional<std::string> expected;
    } rows[] = {
        {"first folder that has it", root + "/good:" + root + "/later", good},
        {"a folder named mpv and a file that cannot run are passed over",
         root + "/folder:" + root + "/plain:" + root + "/later", later},
        {"trailing slash", root + "/good/", good},
        {"empty and relative entries are skipped", "::.:good:" + root + "/later", later},
        {"nowhere on PATH", root + "/folder", std::nullopt},
        {"PATH unset", std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(platform::find_in_path("mpv", path_is(row.path)), row.expected) << row.name;
    // A name with a slash is not looked up on PATH, even though good/mpv under root exists and can
    // run.
    EXPECT_EQ(platform::find_in_path("good/mpv", path_is(root)), std::nullopt);

    // The standard folders come only after PATH, in their order.
    platform::ProgramSearch search{path_is(root + "/folder"), {root + "/none", root + "/standard", root + "/later"}};
    // PATH offers only the folder named mpv, and none does not exist, so standard wins by coming
    // before later.
    EXPECT_EQ(platform::find_program("mpv", search), standard);
    search.env = path_is(root + "/good");
    // The standard folders still hold a program, but a match on PATH goes first.
    EXPECT_EQ(platform::find_program("mpv", search), good);
    search.env = path_is(std::nullopt);
    // The first entry holds only a folder named mpv and the second is not absolute, so nothing
    // qualifies.
    search.folders = {root + "/folder", "relative"};
    EXPECT_EQ(platform::find_program("mpv", search), std::nullopt);
    EXPECT_EQ(platform::standard_program_folders(), (std::vector<std::string>{"/usr/local/bin", "/usr/bin", "/snap/bin"}));
}

}  // namespace
}  // namespace pralune::test
