/*
 * Tests that a PDF can be opened, rendered at two widths, closed, reopened and rendered again, and
 * builds a JSON report of the run. The test works through the engine interface it is given; the
 * mode function supplies a PdfiumEngine and maps the outcome to an exit code. The first failure
 * ends the test with its text, so a report exists only for a full pass.
 */
#include "cli/qa_render_report.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "cli/json_output.h"
#include "platform/version.h"
#include "render_engine/pdfium_engine.h"

namespace pralune::cli {
namespace {

constexpr std::uint32_t QA_WIDTHS[] = {960, 1920};
// Bounds the work on long files: a 100-page PDF gets 30 pages at 2 widths, so 60 renders.
constexpr std::uint64_t QA_MAX_PAGES = 30;

}  // namespace

std::expected<nlohmann::json, std::string> qa_render_test(PdfEngine& engine, const std::vector<std::string>& args) {
    if (args.size() < 3) return std::unexpected(std::string("PDF path missing"));
    const std::string& pdf_path = args[2];

    if (auto bound = engine.bind(); !bound) return std::unexpected(bound.error());
    // The clock starts after binding, so elapsed_ms leaves the binding time out.
    const auto started = std::chrono::steady_clock::now();

    const auto pages = engine.open_document(pdf_path);
    if (!pages) return std::unexpected(pages.error());
    // Without this check the loops below would run for an empty document without rendering
    // anything.
    if (*pages == 0) return std::unexpected(std::string("PDF has no pages"));

    std::int32_t renders = 0;
    const std::uint64_t tested = std::min(*pages, QA_MAX_PAGES);
    for (const std::uint32_t width : QA_WIDTHS) {
        for (std::uint64_t page = 0; page < tested; ++page) {
            const auto image = engine.render_page(page, width);
            if (!image) return std::unexpected(image.error());
            // The width must match the request exactly, while the height only has to be non-zero.
            if ((*image)->width != width || (*image)->height == 0) {
                return std::unexpected(std::string("Invalid rendered dimensions"));
            }
            ++renders;
        }
    }

    engine.close_document();
    if (auto reopened = engine.open_document(pdf_path); !reopened) return std::unexpected(reopened.error());
    // Shows that the reopened document can still be rendered; this one is not counted in
    // `renders`.
    if (auto image = engine.render_page(0, 960); !image) return std::unexpected(image.error());
    engine.close_document();

    nlohmann::json report = nlohmann::json::object();
    report["result"] = "PASS";
    report["version"] = std::string(version_text());
    report["pages"] = *pages;
    report["renders"] = renders;
    // Repeats QA_WIDTHS by hand, so both must change together.
    report["widths"] = nlohmann::json::array({960, 1920});
    report["close_reload"] = "PASS";
    const auto elapsed = std::chrono::steady_clock::now() - started;
    report["elapsed_ms"] =
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    return report;
}

int run_qa_render_report_mode(const std::vector<std::string>& args) {
    std::expected<nlohmann::json, std::string> report;
    {
        PdfiumEngine engine;
        report = qa_render_test(engine, args);
    }  // the engine is released before anything is written
    if (!report) {
        std::fprintf(stderr, "Render QA: %s\n", report.error().c_str());
        return 1;
    }
    if (args.size() < 4) return 2;
    return write_json_document(args[3], *report) ? 0 : 2;
}

}  // namespace pralune::cli
