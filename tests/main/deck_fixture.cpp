/*
 * Builds small PDF decks in memory and writes them to disk for the mode tests, either whole or cut
 * short.
 */
#include "deck_fixture.h"

#include <gtest/gtest.h>

#include "support/pdf_writer.h"

namespace pralune::test {
namespace {

PdfSpec text_deck(int pages) {
    PdfSpec doc;
    for (int i = 0; i < pages; ++i) {
        PdfPage page;
        page.width = 960;
        page.height = 540;
        page.font_size = 28;
        page.lines = {"Slide " + std::to_string(i + 1), "Pralune"};
        doc.pages.push_back(page);
    }
    return doc;
}

}  // namespace

// ASSERT_TRUE returns from this helper only: the calling test is marked failed but carries on.
void write_text_deck(const std::string& path, int pages) {
    ASSERT_TRUE(write_pdf(path, text_deck(pages))) << path;
}

void write_broken_pdf(const std::string& path) {
    PdfSpec doc = text_deck(1);
    // Keeps 40 bytes, enough to look like a PDF but not to open as one.
    doc.cut_after = 40;
    ASSERT_TRUE(write_pdf(path, doc)) << path;
}

}  // namespace pralune::test
