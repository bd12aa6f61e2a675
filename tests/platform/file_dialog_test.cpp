// The file-open dialog through fake zenity and kdialog programs on a test PATH.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/file_dialog.h"
#include "support/fake_programs.h"
#include "support/scoped_env.h"
#include "support/scratch_dir.h"

namespace pralune::test {
namespace {

// Takes one search path through three states: no dialog program, kdialog alone, then both. Each
// call looks the programs up afresh, so installing a fake between calls changes which one answers.
TEST(FileDialog, ZenityThenKdialogAndNoProgramIsAFailure) {
    ScratchDir scratch;
    const auto bin = scratch.path() / "bin";
    std::filesystem::create_directories(bin);
    // PATH holds nothing but this folder, so a real zenity or kdialog on the machine cannot answer
    // instead.
    ScopedEnv path("PATH", bin.c_str());
    const platform::FileFilter mp4{"MP4", "mp4"};

    auto none = platform::pick_one_file(mp4);
    ASSERT_FALSE(none);
    // The error has to name both programs, since installing either one would help.
    EXPECT_NE(none.error().find("zenity"), std::string::npos) << none.error();
    EXPECT_NE(none.error().find("kdialog"), std::string::npos) << none.error();

    const auto kdialog = install_fake(bin, "kdialog");
    // The fake prints what this file holds. The space in the name and the final line feed check
    // that the path comes back whole and trimmed.
    std::ofstream(kdialog.string() + ".print") << "/v/from kdialog.mp4\n";
    auto chosen = platform::pick_one_file(mp4);
    ASSERT_TRUE(chosen) << chosen.error();
    EXPECT_EQ(*chosen, "/v/from kdialog.mp4");
    EXPECT_EQ(wait_record(kdialog)->args, (std::vector<std::string>{"--getopenfilename", ".", "MP4 (*.[mM][pP]4)"}));

    // zenity comes first; printing nothing is a cancelled dialog.
    const auto zenity = install_fake(bin, "zenity");
    chosen = platform::pick_one_file(mp4);
    ASSERT_TRUE(chosen) << chosen.error();
    // Two layers: the outer result says that a dialog ran, the inner optional whether a file was
    // picked. A cancel is therefore a success without a path, not an error.
    EXPECT_FALSE(*chosen);
    EXPECT_EQ(wait_record(zenity)->args, (std::vector<std::string>{"--file-selection", "--file-filter=MP4 | *.[mM][pP]4"}));
    std::ofstream(zenity.string() + ".print") << "/v/clip.mp4\n";
    chosen = platform::pick_one_file(mp4);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, "/v/clip.mp4");
}

// Several files: one path per line, so "|" and spaces stay inside a name; a cancel in zenity
// is an answer and kdialog is not asked next.
TEST(FileDialog, SeveralFilesOnePerLine) {
    const std::vector<std::string> zenity_args{"--file-selection", "--multiple", "--separator=", "",
                                               "--file-filter=PDF | *.[pP][dD][fF]"};
    const std::vector<std::string> kdialog_args{"--getopenfilename", ".", "PDF (*.[pP][dD][fF])", "--multiple",
                                                "--separate-output"};
    // The cases cover a name with "|" and an upper-case extension, a blank line between two paths,
    // a last line without a line feed, and a dialog that prints nothing.
    const struct {
        const char* name;
        std::vector<std::string> programs;
        std::optional<std::string> printed;  // by the first program; none: prints nothing
        std::vector<std::string> chosen;
        const char* answered_by;
    } cases[] = {
        {"zenity", {"zenity", "kdialog"}, "/d/a b.pdf\n/d/c|d.PDF\n", {"/d/a b.pdf", "/d/c|d.PDF"}, "zenity"},
        {"kdialog without zenity", {"kdialog"}, "/d/a.pdf\n\n/d/b.pdf", {"/d/a.pdf", "/d/b.pdf"}, "kdialog"},
        {"zenity cancelled", {"zenity", "kdialog"}, std::nullopt, {}, "zenity"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        const auto bin = scratch.path() / "bin";
        for (const auto& program : c.programs) install_fake(bin, program);
        // Without this file the fake prints nothing, which stands for a cancel. Programs after the
        // first never get one, so a path can come only from the first.
        if (c.printed) std::ofstream((bin / c.programs.front()).string() + ".print") << *c.printed;
        ScopedEnv path("PATH", bin.c_str());
        const auto chosen = platform::open_file_dialog(platform::FileFilter{"PDF", "pdf"},
                                                       platform::DialogChoice::SeveralFiles);
        ASSERT_TRUE(chosen) << chosen.error();
        // A cancel gives an empty list inside a successful result.
        EXPECT_EQ(*chosen, c.chosen);
        const std::string answered = c.answered_by;
        EXPECT_EQ(wait_record(bin / answered)->args, answered == "zenity" ? zenity_args : kdialog_args);
        if (answered == "zenity") {
            // A fake leaves its arguments in a file beside itself, so a missing kdialog.args shows
            // that kdialog was never started.
            EXPECT_FALSE(std::filesystem::exists(bin / "kdialog.args"));
        }
    }
}

// One file: the whole output less its final line feed, so a name holding a line feed (or
// ending in one) stays whole.
TEST(FileDialog, OneFileKeepsLineFeedsInsideItsPath) {
    // Exactly one final line feed is removed: "/v/clip.mp4\n\n" keeps its first, and a lone "\n"
    // leaves an empty path, which counts as nothing chosen. Splitting into lines, as for several
    // files, would break the second and third names.
    const struct {
        const char* name;
        std::string printed;
        std::optional<std::string> chosen;
    } cases[] = {
        {"plain", "/v/clip.mp4\n", "/v/clip.mp4"},
        {"line feed inside", "/v/two\nlines.mp4\n", "/v/two\nlines.mp4"},
        {"line feed at the end of the name", "/v/clip.mp4\n\n", "/v/clip.mp4\n"},
        {"no final line feed", "/v/a b.mp4", "/v/a b.mp4"},
        {"only a line feed", "\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each program is installed alone, so both go through the same trimming.
        for (const char* program : {"zenity", "kdialog"}) {
            SCOPED_TRACE(program);
            ScratchDir scratch;
            const auto bin = scratch.path() / "bin";
            const auto fake = install_fake(bin, program);
            std::ofstream(fake.string() + ".print") << c.printed;
            ScopedEnv path("PATH", bin.c_str());
            const auto chosen = platform::pick_one_file(platform::FileFilter{"MP4", "mp4"});
            ASSERT_TRUE(chosen) << chosen.error();
            EXPECT_EQ(*chosen, c.chosen);
        }
    }
}

// Each letter becomes a bracket pair, lower case first, whatever case the filter was given in:
// "Mp4" gives [mM][pP]4. A digit has no case and stays bare.
TEST(FileDialog, FilterMatchesTheExtensionInAnyCase) {
    const platform::FileFilter pdf{"PDF", "pdf"};
    EXPECT_EQ(platform::zenity_argv(pdf).back(), "--file-filter=PDF | *.[pP][dD][fF]");
    EXPECT_EQ(platform::kdialog_argv(pdf).back(), "PDF (*.[pP][dD][fF])");
    EXPECT_EQ(platform::zenity_argv(platform::FileFilter{"MP4", "Mp4"}).back(), "--file-filter=MP4 | *.[mM][pP]4");
    // No filter means no --file-filter argument at all. The list starts with the program's name,
    // which the arguments recorded by the fakes leave out.
    EXPECT_EQ(platform::zenity_argv(std::nullopt), (std::vector<std::string>{"zenity", "--file-selection"}));
}

// The line splitter on its own: empty output and a lone line feed both give no paths, and a last
// line counts with or without its line feed.
TEST(FileDialog, OutputIsOnePathPerLineWithoutEmptyLines) {
    EXPECT_EQ(platform::dialog_output_paths(""), std::vector<std::string>{});
    EXPECT_EQ(platform::dialog_output_paths("\n"), std::vector<std::string>{});
    EXPECT_EQ(platform::dialog_output_paths("/a.pdf"), std::vector<std::string>{"/a.pdf"});
    EXPECT_EQ(platform::dialog_output_paths("/a.pdf\n\n/b c.pdf\n"), (std::vector<std::string>{"/a.pdf", "/b c.pdf"}));
}

}  // namespace
}  // namespace pralune::test
