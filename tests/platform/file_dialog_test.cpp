// The file dialog through a fake dialog program on PATH: zenity first, kdialog when zenity
// cannot start, a cancel that does not fall through, and no program at all.
#include "platform/file_dialog.h"
#include "platform/whole_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/scoped_env.h"
#include "support/scratch_dir.h"

namespace pralune::platform {
namespace {

struct DialogCase {
    const char* name;
    std::vector<std::string> programs;  // names the fake answers to on PATH
    std::optional<std::string> output;  // what the dialog prints; none: cancelled
    DialogChoice choice;
    std::expected<std::vector<std::string>, std::string> result;
    std::string args;  // what the programs were given, call by call
};

void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

const std::string ZENITY_SEVERAL = "--call--\n--file-selection\n--multiple\n--separator=\n\n--file-filter=PDF | *.pdf\n";
const std::string KDIALOG_SEVERAL = "--call--\n--getopenfilename\n.\nPDF (*.pdf)\n--multiple\n--separate-output\n";

class FileDialog : public testing::TestWithParam<DialogCase> {};

TEST_P(FileDialog, ChoosesThroughTheFirstProgramThatStarts) {
    const DialogCase& c = GetParam();
    test::ScratchDir scratch;
    const auto bin = scratch.path() / "bin";
    std::filesystem::create_directories(bin);
    for (const auto& name : c.programs) {
        std::filesystem::create_symlink(std::string(PRALUNE_TEST_PROGRAMS) + "/fake_zenity", bin / name);
    }
    const auto args = scratch.path() / "args.txt";
    test::ScopedEnv path("PATH", bin.c_str());
    test::ScopedEnv record("FAKE_DIALOG_ARGS", args.c_str());
    std::optional<test::ScopedEnv> choice;
    if (c.output) choice.emplace("FAKE_DIALOG_CHOICE", scratch.write("choice.txt", *c.output).c_str());

    const auto got = open_file_dialog(FileFilter{"PDF", "pdf"}, c.choice);
    ASSERT_EQ(got.has_value(), c.result.has_value()) << (got ? "chosen" : got.error());
    if (got) {
        EXPECT_EQ(*got, *c.result);
    } else {
        EXPECT_EQ(got.error().rfind("no file dialog could be started (zenity: ", 0), 0u) << got.error();
        EXPECT_NE(got.error().find("; kdialog: "), std::string::npos) << got.error();
    }
    auto seen = read_whole_file(args);
    EXPECT_EQ(seen ? std::string(seen->begin(), seen->end()) : std::string(), c.args);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, FileDialog,
    testing::Values(
        // A line feed separates the paths, so "|" and spaces stay inside a name.
        DialogCase{"zenity_several", {"zenity", "kdialog"}, "/d/a b.pdf\n/d/c|d.PDF\n", DialogChoice::SeveralFiles,
                   std::vector<std::string>{"/d/a b.pdf", "/d/c|d.PDF"}, ZENITY_SEVERAL},
        DialogCase{"kdialog_when_zenity_is_missing", {"kdialog"}, "/d/a.pdf\n/d/b.pdf", DialogChoice::SeveralFiles,
                   std::vector<std::string>{"/d/a.pdf", "/d/b.pdf"}, KDIALOG_SEVERAL},
        // A cancel is an answer: kdialog is not asked next.
        DialogCase{"zenity_cancelled", {"zenity", "kdialog"}, std::nullopt, DialogChoice::SeveralFiles,
                   std::vector<std::string>{}, ZENITY_SEVERAL},
        DialogCase{"one_file", {"zenity"}, "/d/one.pdf\n", DialogChoice::OneFile, std::vector<std::string>{"/d/one.pdf"},
                   "--call--\n--file-selection\n--file-filter=PDF | *.pdf\n"},
        DialogCase{"no_program", {}, "/d/a.pdf\n", DialogChoice::SeveralFiles, std::unexpected(std::string()), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileDialogOutput, OnePathPerLineWithoutEmptyLines) {
    EXPECT_EQ(dialog_output_paths(""), std::vector<std::string>{});
    EXPECT_EQ(dialog_output_paths("\n"), std::vector<std::string>{});
    EXPECT_EQ(dialog_output_paths("/a.pdf"), std::vector<std::string>{"/a.pdf"});
    EXPECT_EQ(dialog_output_paths("/a.pdf\n\n/b c.pdf\n"), (std::vector<std::string>{"/a.pdf", "/b c.pdf"}));
}

TEST(FileDialogOutput, OneFileKeepsItsCallForm) {
    test::ScratchDir scratch;
    test::ScopedEnv path("PATH", (scratch.path() / "nothing").c_str());
    EXPECT_EQ(pick_one_file(FileFilter{"MP4", "mp4"}), std::nullopt);
    EXPECT_EQ(zenity_argv(FileFilter{"MP4", "mp4"}),
              (std::vector<std::string>{"zenity", "--file-selection", "--file-filter=MP4 | *.mp4"}));
    EXPECT_EQ(kdialog_argv(std::nullopt), (std::vector<std::string>{"kdialog", "--getopenfilename", "."}));
}

}  // namespace
}  // namespace pralune::platform
