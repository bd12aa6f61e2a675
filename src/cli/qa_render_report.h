#pragma once
// "--qa-render-report": a rendering self-test of one PDF with a JSON report.
#include <nlohmann/json.hpp>

#include <expected>
#include <string>
#include <vector>

#include "render_engine/pdf_engine.h"

namespace pralune::cli {

// Binds `engine`, renders the first 30 pages at 960 and 1920, closes and reopens the PDF
// at args[2], and gives the report, or the failure text. The engine keeps its binding.
std::expected<nlohmann::json, std::string> qa_render_test(PdfEngine& engine, const std::vector<std::string>& args);

// Runs the test on a new PdfiumEngine. 0 written to args[3]; 1 test failed ("Render QA: {}"
// on standard error); 2 passed but args[3] is missing or the write failed.
int run_qa_render_report_mode(const std::vector<std::string>& args);

}  // namespace pralune::cli
