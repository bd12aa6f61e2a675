#pragma once
#include <string>

namespace pralune::test {

// A deck of `pages` slides of 960 x 540 pt, each with a heading and a line of text.
void write_text_deck(const std::string& path, int pages);

// The start of a PDF file, cut off before its first object ends.
void write_broken_pdf(const std::string& path);

}  // namespace pralune::test
