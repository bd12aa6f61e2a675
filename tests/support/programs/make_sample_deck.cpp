// Writes the sample deck that the README opens: a few landscape slides with text.
//   make_sample_deck samples/welcome.pdf
#include <cstdio>

#include "support/pdf_writer.h"

namespace {

pralune::test::PdfPage slide(std::vector<std::string> lines, double font_size) {
    pralune::test::PdfPage page;
    page.width = 960;  // 16:9 in points
    page.height = 540;
    page.font_size = font_size;
    page.lines = std::move(lines);
    return page;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.pdf\n", argv[0]);
        return 2;
    }
    pralune::test::PdfSpec doc;
    // ASCII only: the writer draws other characters with stand-in glyphs.
    doc.pages = {
        slide({"Welcome to Pralune", "", "A sample deck", "by Ostrevo"}, 40),
        slide({"1. Opening", "", "One PDF per presentation, one page per slide.",
               "The audience sees the current slide full screen."},
              30),
        slide({"2. Content", "", "- Several lines of text", "- Numbers: 1, 2, 3", "- Punctuation: (a), [b], {c}"}, 30),
        slide({"3. Next", "", "The operator's desk previews the next slide."}, 30),
        slide({"Thank you!", "", "End of the sample deck."}, 40),
    };
    if (!pralune::test::write_pdf(argv[1], doc)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
