#include "deck_fixture.h"

#include <gtest/gtest.h>

#include "support/pdf_writer.h"

namespace pralune::test {
namespace {

PdfSpec text_deck(int pages) {
    PdfSpec spec;
    for (int i = 0; i < pages; ++i) {
        PdfPage page;
        page.width = 960;
        page.height = 540;
        page.font_size = 28;
        page.lines = {"Slide " + std::to_string(i + 1), "Pralune"};
        spec.pages.push_back(page);
    }
    return spec;
}

}  // namespace

void write_text_deck(const std::string& path, int pages) {
    ASSERT_TRUE(write_pdf(path, text_deck(pages))) << path;
}

void write_broken_pdf(const std::string& path) {
    PdfSpec spec = text_deck(1);
    spec.cut_after = 40;
    ASSERT_TRUE(write_pdf(path, spec)) << path;
}

}  // namespace pralune::test
