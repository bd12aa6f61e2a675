/*
 * Runs --runtime-info as a child process and compares the JSON it writes character for character.
 * One table varies the output path and checks that a failed write leaves nothing behind. The other
 * copies the program into folders with awkward names, since the report contains the program's own
 * path. Both build the expected text with the same helper.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "mode_runner.h"

namespace pralune::test {
namespace {

namespace fs = std::filesystem;

// Takes the exe value as finished JSON, quotes included, so that a caller can also pass a bare
// null.
std::string runtime_info_json(const std::string& exe_json) {
    return "{\"exe\":" + exe_json + ",\"ndi\":true,\"omt\":true,\"product\":\"brisquel\",\"version\":\"v3.2.0 (build 1236)\"}";
}

struct OutputCase {
    const char* name;
    const char* output;  // relative to the test folder; nullptr: no argument 2
    int exit_code;
    bool written;
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class RuntimeInfoOutput : public testing::TestWithParam<OutputCase> {};

TEST_P(RuntimeInfoOutput, ExitCodeAndFile) {
    const OutputCase& c = GetParam();
    TempFolder dir;
    // Exists in every row: one row uses it as an output path that cannot be written as a file, and
    // the count at the end includes it.
    fs::create_directory(dir.path() / "a_folder");
    std::vector<std::string> args = {"--runtime-info"};
    if (c.output) {
        args.push_back((dir / c.output).string());
        args.push_back("--ignored");  // arguments past the ones a mode reads change nothing
    }

    const ModeRun run = run_pralune(args);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.output, "") << "the mode prints nothing";
    if (c.written) {
        // Resolves symbolic links in the build path, because the report is expected to hold the
        // real location.
        const std::string exe = fs::canonical(PRALUNE_BUILD_DIR "/pralune").string();
        EXPECT_EQ(read_file((dir / c.output).string()), runtime_info_json("\"" + exe + "\""));
    }
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename());
    // a_folder is always there, so 1 means nothing was added and 2 means just the report, with no
    // temporary file left over.
    EXPECT_EQ(left.size(), c.written ? 2u : 1u) << "only a written report adds a file";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RuntimeInfoOutput,
    testing::Values(OutputCase{"written", "info.json", 0, true},
                    OutputCase{"no_output_path", nullptr, 2, false},
                    OutputCase{"folder_missing", "no/such/folder/info.json", 2, false},
                    OutputCase{"output_is_a_folder", "a_folder", 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ExeCase {
    const char* name;
    std::string folder;    // folder the program is copied into
    bool exe_is_null;      // the path is not UTF-8 text
    // Not used when exe_is_null is set.
    std::string escaped;   // how the folder appears inside the JSON text
};

void PrintTo(const ExeCase& c, std::ostream* os) { *os << c.name; }

class RuntimeInfoExe : public testing::TestWithParam<ExeCase> {};

TEST_P(RuntimeInfoExe, PathIsEscapedOrNull) {
    const ExeCase& c = GetParam();
    TempFolder dir;
    const fs::path folder = dir.path() / c.folder;
    fs::create_directory(folder);
    const fs::path copy = folder / "pralune";
    // copy_file carries the permissions over, so the copy can be executed.
    fs::copy_file(PRALUNE_BUILD_DIR "/pralune", copy);
    const std::string out = (dir / "info.json").string();

    const ModeRun run = run_pralune({"--runtime-info", out}, copy.string());
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // Only the last folder is given in escaped form. The temporary folder's own path goes in as it
    // is, so it must not contain characters that JSON escapes.
    const std::string exe_json = c.exe_is_null ? "null" : "\"" + dir.path().string() + "/" + c.escaped + "/pralune\"";
    EXPECT_EQ(read_file(out), runtime_info_json(exe_json));
}

// The C++ literals add a level of escaping: the folder back\slash is expected as back\\slash in
// the file. Bytes 0xFF and 0xFE never occur in UTF-8, so that path cannot be a JSON string and
// becomes null.
INSTANTIATE_TEST_SUITE_P(
    Paths, RuntimeInfoExe,
    testing::Values(ExeCase{"backslash", "back\\slash", false, "back\\\\slash"},
                    ExeCase{"quote_and_control", "say \"hi\"\t", false, "say \\\"hi\\\"\\t"},
                    ExeCase{"non_ascii_utf8", "apresentação", false, "apresentação"},
                    ExeCase{"not_utf8", "bad\xff\xfe", true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pralune::test
