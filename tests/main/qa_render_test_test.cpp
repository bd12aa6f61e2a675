/*
 * Calls qa_render_test directly with an engine that logs its calls and fails on request. The log
 * shows the order the code must keep: bind, open, render at both widths, close, then open again,
 * render one page and close. The failure table sets one fault per row and counts the logged calls,
 * which proves where the work stopped. Open and render counters in the engine decide which call a
 * fault hits.
 */
#include "cli/qa_render_report.h"

#include <gtest/gtest.h>

#include <optional>

#include "cli/json_output.h"

namespace pralune::cli {
namespace {

// An engine that renders blank pages and can be told where to go wrong.
class FakeEngine : public PdfEngine {
public:
    std::uint64_t pages = 3;
    std::optional<std::string> bind_error;
    std::optional<std::string> open_error;     // for every open
    std::optional<std::string> reopen_error;   // for the second open only
    // The three render faults use -1 for "off", since the call counter starts at 0 and never
    // equals it.
    int short_render = -1;                     // this render call (counted from 0) comes out 1 pixel narrow
    int empty_render = -1;                     // this one has no rows
    int failing_render = -1;                   // this one fails
    std::vector<std::string> calls;

    std::expected<void, std::string> bind() override {
        // Logged before the error is returned, so a failed call still counts in the totals of the
        // failure table.
        calls.push_back("bind");
        if (bind_error) return std::unexpected(*bind_error);
        return {};
    }
    std::expected<std::uint64_t, std::string> open_document(const std::string& path) override {
        calls.push_back("open " + path);
        ++opens_;
        if (open_error) return std::unexpected(*open_error);
        // The second open is the reload after the first close, so this fault leaves the first pass
        // untouched.
        if (opens_ == 2 && reopen_error) return std::unexpected(*reopen_error);
        return pages;
    }
    void close_document() override { calls.push_back("close"); }
    std::expected<SharedPageImage, std::string> render_page(std::uint64_t page, std::uint32_t width) override {
        calls.push_back("render " + std::to_string(page) + "@" + std::to_string(width));
        // Counts across both widths and the reload. With 3 pages, call 4 is page 1 at 1920 and
        // call 6 is page 0 of the reload.
        const int call = renders_++;
        if (call == failing_render) return std::unexpected("Could not render page " + std::to_string(page));
        auto image = std::make_shared<PageImage>();
        image->width = call == short_render ? width - 1 : width;
        image->height = call == empty_render ? 0 : 2;
        // Four bytes per pixel, all 255, make opaque white. With no rows the buffer is empty, in
        // step with the height.
        image->pixels.assign(image->width * image->height * 4, 255);
        return image;
    }
    // Not logged, so a text request would not show up in the call comparisons.
    std::expected<std::string, std::string> extract_page_text(std::uint64_t) override { return std::string(); }

private:
    int opens_ = 0;
    int renders_ = 0;
};

const std::vector<std::string> ARGS = {"pralune", "--qa-render-report", "deck.pdf"};

TEST(QaRenderTest, RendersTheFirstThirtyPagesAtBothWidthsThenReloads) {
    FakeEngine engine;
    engine.pages = 45;
    auto report = qa_render_test(engine, ARGS);
    ASSERT_TRUE(report) << report.error();

    // Comparing the full list catches a wrong order as well as a wrong count: all pages at 960
    // come before the first at 1920.
    std::vector<std::string> expected = {"bind", "open deck.pdf"};
    for (int width : {960, 1920}) {
        for (int page = 0; page < 30; ++page) expected.push_back("render " + std::to_string(page) + "@" + std::to_string(width));
    }
    // The reload opens the same path again and renders just page 0 at the smaller width before the
    // last close.
    expected.insert(expected.end(), {"close", "open deck.pdf", "render 0@960", "close"});
    EXPECT_EQ(engine.calls, expected);

    ASSERT_TRUE(report->contains("elapsed_ms"));
    EXPECT_TRUE((*report)["elapsed_ms"].is_number_unsigned());
    // The elapsed time differs between runs, so it is checked by type and removed before the exact
    // comparison.
    report->erase("elapsed_ms");
    EXPECT_EQ(compact_json(*report),
              "{\"close_reload\":\"PASS\",\"pages\":45,\"renders\":60,\"result\":\"PASS\","
              "\"version\":\"v3.2.0 (build 1236)\",\"widths\":[960,1920]}");
}

TEST(QaRenderTest, SmallDocumentRendersEachPageTwice) {
    FakeEngine engine;
    engine.pages = 1;
    auto report = qa_render_test(engine, ARGS);
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ((*report)["pages"], 1);
    // One page at two widths gives 2. The engine renders a third time for the reload, but the
    // report leaves that out.
    EXPECT_EQ((*report)["renders"], 2);
}

struct FailureCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything and change the
    // engine through the parameter.
    void (*setup)(FakeEngine&);
    std::vector<std::string> args;
    std::string error;
    // Includes the call that failed. A narrow image at render call 4 gives bind, open and five
    // renders, so 7; a failed reopen gives 2 + 6 + close + open, so 10.
    std::size_t calls;  // engine calls made before the test gave up
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class QaRenderFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(QaRenderFailure, GivesTheTextAndStops) {
    const FailureCase& c = GetParam();
    FakeEngine engine;
    c.setup(engine);
    const auto report = qa_render_test(engine, c.args);
    ASSERT_FALSE(report);
    EXPECT_EQ(report.error(), c.error);
    // An exact count also shows that nothing, not even a close, is called after the failure.
    EXPECT_EQ(engine.calls.size(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QaRenderFailure,
    testing::Values(
        FailureCase{"pdf_path_missing", [](FakeEngine&) {}, {"pralune", "--qa-render-report"}, "PDF path missing", 0},
        FailureCase{"bind_fails", [](FakeEngine& e) { e.bind_error = "Failed to bind to PDFium"; }, ARGS,
                    "Failed to bind to PDFium", 1},
        FailureCase{"open_fails", [](FakeEngine& e) { e.open_error = "cannot open: file"; }, ARGS, "cannot open: file", 2},
        FailureCase{"no_pages", [](FakeEngine& e) { e.pages = 0; }, ARGS, "PDF has no pages", 2},
        // 3 pages: calls 0-2 are at 960, 3-5 at 1920.
        FailureCase{"one_pixel_narrow", [](FakeEngine& e) { e.short_render = 4; }, ARGS, "Invalid rendered dimensions", 7},
        FailureCase{"no_rows", [](FakeEngine& e) { e.empty_render = 0; }, ARGS, "Invalid rendered dimensions", 3},
        FailureCase{"render_fails", [](FakeEngine& e) { e.failing_render = 2; }, ARGS, "Could not render page 2", 5},
        FailureCase{"reopen_fails", [](FakeEngine& e) { e.reopen_error = "gone"; }, ARGS, "gone", 10},
        FailureCase{"reload_render_fails", [](FakeEngine& e) { e.failing_render = 6; }, ARGS, "Could not render page 0",
                    11}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pralune::cli
