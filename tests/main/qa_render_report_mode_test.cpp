/*
 * Runs --qa-render-report as a child process and checks the exit code, the printed text and the
 * report file together. A row picks the kind of PDF and the report path, and the test body builds
 * the files and arguments from it. Exit code 1 stands for a check that failed, with a message, and
 * 2 for one that passed but whose report could not be written, with no output.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "deck_fixture.h"
#include "mode_runner.h"

namespace pralune::test {
namespace {

namespace fs = std::filesystem;

// None passes no PDF argument at all, while Missing passes a path where no file exists.
enum class Pdf { None, Deck45, Missing, NotAPdf };

struct QaCase {
    const char* name;
    Pdf pdf;
    const char* report;  // relative to the test folder; nullptr: no argument 3
    int exit_code;
    // Requires a report path in the same row, since the file is opened by that name.
    bool written;
    const char* output_prefix;  // the whole output when `exact`
    bool exact;
};

void PrintTo(const QaCase& c, std::ostream* os) { *os << c.name; }

class QaRenderReportRow : public testing::TestWithParam<QaCase> {};

TEST_P(QaRenderReportRow, ExitCodeReportAndMessage) {
    const QaCase& c = GetParam();
    TempFolder dir;
    std::vector<std::string> args = {"--qa-render-report"};
    if (c.pdf == Pdf::Deck45) {
        // 45 pages exceed the 30 that are rendered, so the report must show both the real page
        // count and the limit at work.
        write_text_deck((dir / "deck.pdf").string(), 45);
        args.push_back((dir / "deck.pdf").string());
    } else if (c.pdf == Pdf::Missing) {
        args.push_back((dir / "missing.pdf").string());
    } else if (c.pdf == Pdf::NotAPdf) {
        write_broken_pdf((dir / "broken.pdf").string());
        args.push_back((dir / "broken.pdf").string());
    }
    // Without a PDF argument a report path would slide into the PDF's place, so the None row gives
    // none.
    if (c.report) args.push_back((dir / c.report).string());

    const ModeRun run = run_pralune(args);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.output;
    if (c.exact) {
        EXPECT_EQ(run.output, c.output_prefix);
    } else {
        // One line: the prefix, then the engine's text naming the cause.
        EXPECT_TRUE(run.output.starts_with(c.output_prefix)) << run.output;
        // The extra 1 is the newline: "Render QA: " has 11 characters, so more than 12 are needed
        // to prove that a cause follows.
        EXPECT_GT(run.output.size(), std::string(c.output_prefix).size() + 1) << run.output;
        // The first newline must also be the last character, which rules out a second line.
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
    }
    if (c.written) {
        const auto report = read_file((dir / c.report).string());
        ASSERT_TRUE(report);
        // 45 pages: 30 of them at two widths. Only the elapsed time varies between runs.
        static const std::regex expected(
            R"j(\{"close_reload":"PASS","elapsed_ms":[0-9]+,"pages":45,"renders":60,"result":"PASS",)j"
            R"j("version":"v3\.2\.0 \(build 1236\)","widths":\[960,1920\]\})j");
        // regex_match has to cover the whole file, so extra keys, spaces or a final newline would
        // fail.
        EXPECT_TRUE(std::regex_match(*report, expected)) << *report;
    } else if (c.report) {
        EXPECT_FALSE(fs::exists((dir / c.report).string()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, QaRenderReportRow,
    testing::Values(QaCase{"written", Pdf::Deck45, "qa.json", 0, true, "", true},
                    QaCase{"passed_without_report_path", Pdf::Deck45, nullptr, 2, false, "", true},
                    QaCase{"passed_but_write_fails", Pdf::Deck45, "no/such/qa.json", 2, false, "", true},
                    QaCase{"pdf_path_missing", Pdf::None, nullptr, 1, false, "Render QA: PDF path missing\n", true},
                    QaCase{"pdf_missing", Pdf::Missing, "qa.json", 1, false, "Render QA: ", false},
                    QaCase{"not_a_pdf", Pdf::NotAPdf, "qa.json", 1, false, "Render QA: ", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pralune::test
