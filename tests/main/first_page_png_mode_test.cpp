/*
 * Runs the program with --render-first-page-png and inspects the files it leaves. The width tests
 * share one deck written once for the suite and give each run its own output name. One test
 * decodes the PNG and compares it with the same page rendered in this process, so both sides must
 * use the same page and width. The remaining tests cover a missing argument and failures, where
 * the exit code, the error text and the absence of a PNG matter together.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "deck_fixture.h"
#include "mode_runner.h"
#include "platform/png_codec.h"
#include "render_engine/pdfium_engine.h"
#include "support/pdf_writer.h"
#include "support/pdfium_for_tests.h"

namespace pralune::test {
namespace {

namespace fs = std::filesystem;

// Width and height from the PNG header (the first chunk, IHDR, at a fixed place).
std::pair<std::uint32_t, std::uint32_t> png_size(const std::string& png) {
    // Each byte goes through unsigned char first because char may be signed. A height of 169 ends
    // in byte 0xA9, which would otherwise widen to 0xFFFFFFA9 and spoil the OR.
    auto be32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(png[at])) << 24 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 1])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 2])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 3]));
    };
    // An 8-byte signature and a 4-byte length come before "IHDR", so width starts at 16 and height
    // ends at byte 24. Anything else gives {0, 0}, which matches no expected size.
    if (png.size() < 24 || png.compare(12, 4, "IHDR") != 0) return {0, 0};
    return {be32(16), be32(20)};
}

class FirstPagePngWidth : public testing::Test {
protected:
    // Runs once before the first test of the suite, so the tests must treat the deck as read-only
    // and add files under other names.
    static void SetUpTestSuite() {
        dir_ = new TempFolder;
        // 960 x 540 pt: the slide shape, so each height follows from the width.
        write_text_deck((*dir_ / "deck.pdf").string(), 2);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static TempFolder* dir_;
};
TempFolder* FirstPagePngWidth::dir_ = nullptr;

TEST_F(FirstPagePngWidth, ArgumentIsReadThenClamped) {
    // Text that is not a number, is negative or overflows falls back to 360. A number that can be
    // read is kept within 64 to 8192, so "10" gives 64 and "20000" gives 8192.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"abc", 360},  {"-5", 360},  {"", 360},       {"+300", 300},   {"10", 64},
        {"64", 64},    {"65", 65},   {"20000", 8192}, {"8192", 8192},  {"99999999999999999999", 360},
    };
    // Numbering the outputs keeps a PNG from an earlier case from passing for the result of a
    // later one.
    int n = 0;
    for (const auto& [arg, width] : cases) {
        const std::string png = (*dir_ / ("out" + std::to_string(n++) + ".png")).string();
        const ModeRun run = run_pralune({"--render-first-page-png", (*dir_ / "deck.pdf").string(), arg, png});
        ASSERT_EQ(run.exit_code, 0) << '"' << arg << "\": " << run.output;
        EXPECT_EQ(run.output, "");
        const auto bytes = read_file(png);
        ASSERT_TRUE(bytes) << arg;
        const auto [w, h] = png_size(*bytes);
        EXPECT_EQ(w, width) << '"' << arg << '"';
        // The height is rounded to the nearest pixel: width 65 gives 36.56, so 37 rows, and width
        // 300 gives 168.75, so 169.
        EXPECT_EQ(h, static_cast<std::uint32_t>(width * 540.0 / 960.0 + 0.5)) << '"' << arg << '"';
        EXPECT_FALSE(fs::exists(png + ".err.txt"));
    }
}

TEST_F(FirstPagePngWidth, PngHoldsTheOpaquePage) {
    const std::string png = (*dir_ / "page.png").string();
    ASSERT_EQ(run_pralune({"--render-first-page-png", (*dir_ / "deck.pdf").string(), "480", png}).exit_code, 0);
    const auto bytes = read_file(png);
    ASSERT_TRUE(bytes);
    const auto image = platform::decode_png_rgba(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    ASSERT_TRUE(image) << image.error();
    ASSERT_EQ(image->width, 480u);
    ASSERT_EQ(image->height, 270u);
    std::size_t dark = 0;
    bool opaque = true;
    // Steps one RGBA pixel at a time: i is red and i + 3 is alpha. Red below 128 counts as dark,
    // which the white background never is.
    for (std::size_t i = 0; i < image->pixels.size(); i += 4) {
        opaque = opaque && image->pixels[i + 3] == 255;
        dark += image->pixels[i] < 128 ? 1 : 0;
    }
    EXPECT_TRUE(opaque);
    // The second list stands in its own parentheses because the macro would otherwise split it at
    // the commas.
    EXPECT_EQ(std::vector<std::uint8_t>(image->pixels.begin(), image->pixels.begin() + 4),
              (std::vector<std::uint8_t>{255, 255, 255, 255}))
        << "the corner is the white page";
    EXPECT_GT(dark, 0u) << "the page's text is drawn";
}

// The PNG is the page as the engine draws it, byte for byte: colour edges, anti-aliased
// text, and a picture larger than one stored deflate block.
TEST(FirstPagePngMode, PngDecodesToExactlyTheRenderedPage) {
    TempFolder dir;
    PdfPage page = text_page(960, 540, "Culto de domingo: 10h30");
    page.lines.push_back("Avisos e leituras da semana");
    page.font_size = 40;
    // The boxes overlap, and most of their edges fall between pixels at 700 wide, so blended edge
    // colours are compared as well.
    page.boxes = {{.x = 0, .y = 0, .width = 500, .height = 300, .rgb = {0.9, 0.2, 0.1}},
                  {.x = 333.3, .y = 111.1, .width = 400, .height = 250, .rgb = {0.1, 0.5, 0.8}}};
    const fs::path pdf = dir / "page.pdf";
    PdfSpec doc;
    doc.pages = {page};
    ASSERT_TRUE(write_pdf(pdf, doc));
    const std::string png = (dir / "page.png").string();
    ASSERT_EQ(run_pralune({"--render-first-page-png", pdf.string(), "700", png}).exit_code, 0);
    const auto bytes = read_file(png);
    ASSERT_TRUE(bytes);
    const auto decoded = platform::decode_png_rgba(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    ASSERT_TRUE(decoded) << decoded.error();

    // Draws the same page here with the library from the build folder. The engine is bound first,
    // then the document opened, then the page rendered.
    PdfiumEngine engine(build_folder_pdfium());
    ASSERT_TRUE(engine.bind());
    ASSERT_TRUE(engine.open_document(pdf.string()));
    // Page 0 and width 700 have to repeat what the program was asked for, or the two pictures
    // could not match.
    const auto rendered = engine.render_page(0, 700);
    ASSERT_TRUE(rendered) << rendered.error();
    ASSERT_EQ(decoded->width, (*rendered)->width);
    ASSERT_EQ(decoded->height, (*rendered)->height);
    // A stored deflate block holds at most 65535 bytes. At 700 x 394 the picture has 1,103,200, so
    // the encoder has to go past one block.
    ASSERT_GT((*rendered)->pixels.size(), 65535u);
    EXPECT_TRUE(decoded->pixels == (*rendered)->pixels);
}

TEST(FirstPagePngMode, PngPathMissingEndsWithTwoAndDoesNothing) {
    TempFolder dir;
    write_text_deck((dir / "deck.pdf").string(), 1);
    const ModeRun run = run_pralune({"--render-first-page-png", (dir / "deck.pdf").string(), "300"});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.output, "");
    // Counts the folder's entries: the deck alone may be there, with no PNG and no error file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Failures leave their text in "{png}.err.txt" and on standard error, and no PNG.
TEST(FirstPagePngMode, FailureTextGoesToTheErrorFileAndStandardError) {
    struct Case {
        const char* name;
        const char* pdf;  // nullptr: the deck
        const char* png;
        // Compared as the complete text when it is not empty, despite the name.
        std::string error_prefix;  // "" : any text of the engine
        bool error_file;
    };
    const Case cases[] = {
        {"pdf_missing", "missing.pdf", "thumb.png", "", true},
        {"not_a_pdf", "broken.pdf", "thumb.png", "", true},
        // The error file cannot be written either: that is ignored.
        {"png_unwritable", nullptr, "no/such/thumb.png", "PNG write: No such file or directory", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        write_text_deck((dir / "deck.pdf").string(), 1);
        write_broken_pdf((dir / "broken.pdf").string());
        const std::string png = (dir / c.png).string();
        const ModeRun run = run_pralune({"--render-first-page-png", (dir / (c.pdf ? c.pdf : "deck.pdf")).string(), "300", png});
        EXPECT_EQ(run.exit_code, 1);
        // Must hold before the substr below, which relies on the 18-character prefix being there.
        ASSERT_TRUE(run.output.starts_with("PDF helper error: ")) << run.output;
        ASSERT_TRUE(run.output.ends_with("\n")) << run.output;
        // Cuts the 18 characters of the prefix and the final newline, 19 in all. Output with
        // nothing between them gives an empty string, which the next check rejects.
        const std::string error = run.output.substr(18, run.output.size() - 19);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        if (!c.error_prefix.empty()) {
            EXPECT_EQ(error, c.error_prefix);
        }
        if (c.error_file) {
            // The file holds the bare message, without the prefix or the newline that standard
            // error gets.
            EXPECT_EQ(read_file(png + ".err.txt"), error);
        }
        EXPECT_FALSE(fs::exists(png));
    }
}

}  // namespace
}  // namespace pralune::test
