/*
 * Opens, renders and reads PDF files through a bound PdfiumEngine and compares pixels, page text
 * and error strings with fixed expectations. The fixture binds an engine for each test; a test
 * writes a PDF into the fixture's folder, opens it, which closes the document opened before, and
 * then asks for a page image or its text by zero-based index. Images are stored row by row, four
 * bytes per pixel in the order R, G, B, A, and the pixel helpers depend on that layout.
 * GpuPdfiumEngine is put through the same calls at the end.
 */
#include "render_engine/pdfium_engine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <thread>
#include <unistd.h>

#include "render_engine/gpu_pdfium_engine.h"
#include "support/pdf_writer.h"
#include "support/pdfium_for_tests.h"
#include "support/temp_folder.h"

namespace pralune {
namespace {

using test::A4_HEIGHT;
using test::A4_WIDTH;
using test::PdfPage;
using test::PdfSpec;

// GoogleTest builds a new fixture object for each test, so one test's engine is destroyed before
// the next test's SetUp binds. Without that the next bind() would wait for the library.
class PdfiumEngineTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running with an unbound engine.
    void SetUp() override { ASSERT_TRUE(engine.bind()); }

    std::string write(const std::string& name, const PdfSpec& doc) {
        auto path = (folder / name).string();
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
        // void.
        EXPECT_TRUE(test::write_pdf(path, doc));
        return path;
    }

    std::string write_pages(const std::string& name, std::vector<PdfPage> pages) {
        return write(name, PdfSpec{std::move(pages), std::nullopt});
    }

    // Declared before the engine, so destroyed after it: the engine is gone before the folder that
    // holds its open document.
    test::TempFolder folder;
    PdfiumEngine engine{test::build_folder_pdfium()};
};

// Pixels in the rectangle (image coordinates) whose R, G, B bytes satisfy `test`.
template <typename Test>
std::size_t pixels_where(const PageImage& image, std::uint64_t x0, std::uint64_t y0, std::uint64_t x1,
                         std::uint64_t y1, Test test) {
    // The rectangle is half-open and clipped to the image, so parts beyond the edge are not
    // counted and an empty rectangle gives 0.
    std::size_t found = 0;
    for (std::uint64_t y = y0; y < y1 && y < image.height; ++y) {
        for (std::uint64_t x = x0; x < x1 && x < image.width; ++x) {
            // Four bytes per pixel and no row padding: in an image 100 wide, x = 3 and y = 2
            // starts at byte (2 * 100 + 3) * 4 = 812.
            const std::uint8_t* p = &image.pixels[(y * image.width + x) * 4];
            if (test(p[0], p[1], p[2])) ++found;
        }
    }
    return found;
}

// Pixels in the rectangle with a colour channel below 128.
std::size_t dark_pixels(const PageImage& image, std::uint64_t x0, std::uint64_t y0, std::uint64_t x1,
                        std::uint64_t y1) {
    // One low channel is enough, so pure red (255, 0, 0) counts as dark; the form field test
    // depends on this.
    return pixels_where(image, x0, y0, x1, y1, [](int r, int g, int b) { return r < 128 || g < 128 || b < 128; });
}

TEST_F(PdfiumEngineTest, RenderSizeFollowsWidthAndPageRotation) {
    struct Case {
        double width, height;
        int rotate;
        std::uint32_t target;
        // Height is the target width times the page's ratio, rounded. A4 is about 1.414 times as
        // tall as wide, so 960 gives 1357.7 and thus 1358, and 1 gives 1. The 200 x 100 page
        // turned by 90 degrees is 100 x 200, so a target of 100 gives 200 rows.
        std::uint64_t want_width, want_height;
    } cases[] = {
        {A4_WIDTH, A4_HEIGHT, 0, 960, 960, 1358},
        {A4_WIDTH, A4_HEIGHT, 0, 1, 1, 1},
        {200, 100, 90, 100, 100, 200},  // the library applies /Rotate; the engine adds none
        {960, 540, 0, 1920, 1920, 1080},
    };
    for (const auto& c : cases) {
        PdfPage page{c.width, c.height, {"Hello"}, 12, c.rotate, std::nullopt, {}};
        auto path = write("page.pdf", PdfSpec{{page}, std::nullopt});
        ASSERT_EQ(engine.open_document(path).value(), 1u);
        auto image = engine.render_page(0, c.target);
        ASSERT_TRUE(image) << image.error();
        EXPECT_EQ((*image)->width, c.want_width) << c.width << "x" << c.height << " at " << c.target;
        EXPECT_EQ((*image)->height, c.want_height) << c.width << "x" << c.height << " at " << c.target;
        ASSERT_EQ((*image)->pixels.size(), c.want_width * c.want_height * 4);
        bool opaque = true;
        // Starts at the first alpha byte and steps from pixel to pixel. Collecting into one flag
        // avoids a separate expectation for each of more than a million pixels.
        for (std::size_t i = 3; i < (*image)->pixels.size(); i += 4) opaque &= (*image)->pixels[i] == 255;
        EXPECT_TRUE(opaque);
    }
}

TEST_F(PdfiumEngineTest, RendersTextDarkOnOpaqueWhite) {
    PdfPage page{A4_WIDTH, A4_HEIGHT, {"WWWWWWWWWWWWWWWW"}, 24, 0, std::nullopt, {}};
    ASSERT_TRUE(engine.open_document(write_pages("text.pdf", {page})));
    auto image = engine.render_page(0, 960).value();
    const std::uint8_t* corner = &image->pixels[0];
    // Copied into ints so that a failure prints numbers instead of characters.
    EXPECT_EQ(std::vector<int>(corner, corner + 4), (std::vector<int>{255, 255, 255, 255}));
    // The line sits 72 pt below the top edge: about 116 px at this scale.
    EXPECT_GT(dark_pixels(*image, 100, 60, 700, 130), 500u);
    // The page holds a single line, so everything from row 300 to the bottom has to stay blank.
    EXPECT_EQ(dark_pixels(*image, 0, 300, 960, 1358), 0u);
}

TEST_F(PdfiumEngineTest, ColoursComeOutAsRedGreenBlueWithAnnotationsDrawn) {
    // 1 px per point: page content red in the top-left quarter, a Square annotation blue in
    // the bottom-right one.
    PdfPage page{100, 100, {}, 12, 0, std::nullopt,
                 {test::PdfColourBox{0, 50, 50, 50, {1, 0, 0}, false},
                  test::PdfColourBox{50, 0, 50, 50, {0, 0, 1}, true}}};
    ASSERT_TRUE(engine.open_document(write_pages("colours.pdf", {page})));
    auto image = engine.render_page(0, 100).value();
    auto pixel = [&](std::uint64_t x, std::uint64_t y) {
        const std::uint8_t* p = &image->pixels[(y * image->width + x) * 4];
        return std::vector<int>(p, p + 4);
    };
    // PDF y runs upwards and image rows run downwards: the red box at y 50 to 100 fills rows 0 to
    // 49, the blue one at y 0 to 50 fills rows 50 to 99.
    EXPECT_EQ(pixel(25, 25), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(75, 75), (std::vector<int>{0, 0, 255, 255}));
    // The top-right quarter is covered by neither box and shows the white background.
    EXPECT_EQ(pixel(75, 25), (std::vector<int>{255, 255, 255, 255}));
}

TEST_F(PdfiumEngineTest, PageIndexAtCountAndMissingDocumentFail) {
    ASSERT_EQ(engine.open_document(write_pages("five.pdf", std::vector<PdfPage>(5))).value(), 5u);
    EXPECT_TRUE(engine.render_page(4, 100));
    EXPECT_EQ(engine.render_page(5, 100).error(), "Could not render page 5");
    EXPECT_EQ(engine.extract_page_text(5).error(), "Could not extract text from page 5");
    // 2^32 cut to 32 bits would be 0, a page that exists, so the index has to be checked at full
    // width.
    EXPECT_EQ(engine.render_page(1ull << 32, 100).error(), "Could not render page 4294967296");

    engine.close_document();
    engine.close_document();  // nothing open: nothing happens
    EXPECT_EQ(engine.render_page(0, 100).error(), "Could not render page 0");
    EXPECT_EQ(engine.extract_page_text(0).error(), "Could not extract text from page 0");

    // Constructing a second engine does not wait for the fixture's bound one; only bind() would.
    PdfiumEngine unbound(test::build_folder_pdfium());
    EXPECT_EQ(unbound.open_document(write_pages("one.pdf", {PdfPage{}})).error(), "Pdfium not configured");
    EXPECT_EQ(unbound.render_page(0, 100).error(), "Could not render page 0");
}

TEST_F(PdfiumEngineTest, OpenFailuresNameTheCauseAndLeaveNoDocument) {
    auto good = write_pages("good.pdf", {PdfPage{}});
    auto plain = write_pages("plain.pdf", {PdfPage{A4_WIDTH, A4_HEIGHT, {"secret"}, 12, 0, std::nullopt, {}}});
    auto locked = (folder / "locked.pdf").string();
    // Opening passes no password, so a file with a user password has to fail.
    ASSERT_TRUE(test::encrypt_pdf(plain, locked, "user", "owner"));
    auto garbage = (folder / "garbage.pdf").string();
    ASSERT_TRUE(test::write_file_bytes(garbage, "this is not a PDF file at all\n"));
    auto cut = write("cut.pdf", PdfSpec{{PdfPage{}}, std::size_t{9}});

    struct Case {
        std::string path;
        std::string want;
    } cases[] = {
        {locked, "PDFium could not load the document: password required or incorrect (error 4)"},
        {garbage, "PDFium could not load the document: not a PDF file, or a damaged one (error 3)"},
        {cut, "PDFium could not load the document: not a PDF file, or a damaged one (error 3)"},
        {(folder / "missing.pdf").string(), "Could not open " + (folder / "missing.pdf").string() +
                                                ": No such file or directory"},
        {folder.path().string(), "Could not open " + folder.path().string() + ": is a folder, not a file"},
    };
    for (const auto& c : cases) {
        // Opened afresh for each case, so the failing render below proves that this document was
        // closed, not that none had ever been open.
        ASSERT_TRUE(engine.open_document(good));
        EXPECT_EQ(engine.open_document(c.path).error(), c.want);
        // The earlier document was closed first, also when the new one failed.
        EXPECT_EQ(engine.render_page(0, 100).error(), "Could not render page 0");
    }
}

TEST_F(PdfiumEngineTest, FifoFailsAtOnceInsteadOfWaitingForAWriter) {
    auto fifo = (folder / "pipe.pdf").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer appears, so the call runs on its
    // own thread where the wait can be given a limit.
    auto opening = std::async(std::launch::async, [&] { return engine.open_document(fifo); });
    if (opening.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Free the stuck open so the test can end, then fail.
        int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
        // The thread uses `fifo` and the engine by reference, so it has to finish before the test
        // returns.
        opening.wait();
        FAIL() << "opening a FIFO blocked";
    }
    EXPECT_EQ(opening.get().error(), "Could not open " + fifo + ": not a regular file");
}

TEST_F(PdfiumEngineTest, FilledFieldValueIsDrawn) {
    // Red, so that a field drawn with the wrong byte order shows blue.
    test::PdfTextField field{72, 600, 300, 40, "WWWWWWWW", true, {1, 0, 0}};
    auto with_field = [&](std::optional<test::PdfTextField> f) { return PdfPage{612, 792, {}, 12, 0, f, {}}; };
    // The same field with `appearance` off has to be drawn as well.
    auto no_ap = field;
    no_ap.appearance = false;
    struct Case {
        const char* name;
        PdfPage page;
        bool drawn;
    } cases[] = {
        {"field.pdf", with_field(field), true},
        {"field_no_ap.pdf", with_field(no_ap), true},
        {"empty.pdf", with_field(std::nullopt), false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(engine.open_document(write_pages(c.name, {c.page})));
        auto image = engine.render_page(0, 612).value();  // 1 px per point
        // Field rectangle in image rows: from 792 - 640 to 792 - 600.
        const auto dark = dark_pixels(*image, 72, 152, 372, 192);
        if (c.drawn) {
            EXPECT_GT(dark, 300u) << c.name;
            // Red text blended into white never has more blue than red, so a single such pixel
            // means that the two channels were swapped.
            EXPECT_EQ(pixels_where(*image, 72, 152, 372, 192, [](int r, int, int b) { return b > r; }), 0u) << c.name;
        } else {
            // The page without a field is the control: it shows that the dark pixels in the other
            // cases come from the field.
            EXPECT_EQ(dark, 0u) << c.name;
        }
    }
}

// Characters above U+FFFF take two UTF-16 units, so code that converted unit by unit would break
// the emoji cases.
TEST_F(PdfiumEngineTest, TextComesOutWholeAlsoOutsideTheBasicPlane) {
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::string> want_parts;
    } cases[] = {
        {{}, {}},
        {{"Hello world"}, {"Hello world"}},
        {{"smile \U0001F600 ok"}, {"smile \U0001F600 ok"}},
        {{"\U0001F600\U0001F680\U0001F600"}, {"\U0001F600\U0001F680\U0001F600"}},
        {{"Apresenta\u00e7\u00e3o", "second line"}, {"Apresenta\u00e7\u00e3o", "second line"}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(engine.open_document(write_pages("text.pdf", {PdfPage{612, 792, c.lines, 12, 0, std::nullopt, {}}})));
        auto text = engine.extract_page_text(0);
        ASSERT_TRUE(text) << text.error();
        // With at most one part the whole text has to match exactly. With two lines only the parts
        // are looked for, which leaves the separator between them open.
        if (c.want_parts.size() <= 1) {
            EXPECT_EQ(*text, c.want_parts.empty() ? "" : c.want_parts[0]);
        }
        for (const auto& part : c.want_parts) EXPECT_NE(text->find(part), std::string::npos) << *text;
    }
}

TEST_F(PdfiumEngineTest, CountsAndRendersPagesBeyondSixteenBits) {
    // Page 65,537 differs from page 1, its 16-bit reduction: another size and a text.
    std::vector<PdfPage> pages(70'000, PdfPage{100, 100, {}, 12, 0, std::nullopt, {}});
    pages[65'537] = PdfPage{300, 600, {"far page"}, 12, 0, std::nullopt, {}};
    // Written on a thread of its own, so that a writer that never finishes fails here with its
    // reason instead of holding the suite. It takes seconds on a loaded machine; one gone
    // worse than linear takes many minutes at this size, past the deadline.
    const auto path = (folder / "many.pdf").string();
    std::promise<bool> written;
    // Fetched before the promise is moved into the writer thread.
    auto done = written.get_future();
    // The thread owns its path, document and promise, so nothing it uses dies with this function
    // if it is detached. The lambda is mutable because set_value changes the captured promise.
    std::thread writer([path, doc = PdfSpec{std::move(pages), std::nullopt}, written = std::move(written)]() mutable {
        written.set_value(test::write_pdf(path, doc));
    });
    if (done.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
        // Destroying a thread that is still joinable ends the process, so it has to be detached
        // before FAIL returns.
        writer.detach();  // it writes only into this test's folder
        FAIL() << "the 70,000-page document was never written";
    }
    writer.join();
    ASSERT_TRUE(done.get());

    ASSERT_EQ(engine.open_document(path).value(), 70'000u);
    auto far = engine.render_page(65'537, 100);
    ASSERT_TRUE(far) << far.error();
    // 300 x 600 at width 100 gives 200 rows; page 1 is square and would give 100, so the height
    // tells which page was rendered.
    EXPECT_EQ((*far)->height, 200u);
    EXPECT_EQ(engine.extract_page_text(65'537).value(), "far page");
    EXPECT_EQ(engine.render_page(1, 100).value()->height, 100u);
    EXPECT_TRUE(engine.render_page(69'999, 10));
    EXPECT_EQ(engine.render_page(70'000, 10).error(), "Could not render page 70000");
}

TEST_F(PdfiumEngineTest, OversizedRenderIsRefusedAndEngineStaysUsable) {
    ASSERT_TRUE(engine.open_document(write_pages("a4.pdf", {PdfPage{A4_WIDTH, A4_HEIGHT, {}, 12, 0, std::nullopt, {}}})));
    // About 100,000 x 141,428, some 14 billion pixels, far over the cap of 2^27.
    EXPECT_EQ(engine.render_page(0, 100'000).error(), "Could not render page 0");
    EXPECT_EQ(engine.render_page(0, 0).error(), "Could not render page 0");
    // Refusing a render leaves the document open, so no new open_document is needed.
    EXPECT_EQ(engine.render_page(0, 200).value()->width, 200u);
}

// Stands outside the fixture because a bound engine there would keep gpu.bind() waiting.
TEST(GpuPdfiumEngine, GivesTheSameResults) {
    test::TempFolder folder;
    auto path = (folder / "gpu.pdf").string();
    ASSERT_TRUE(test::write_pdf(path, PdfSpec{{PdfPage{A4_WIDTH, A4_HEIGHT, {"Hello"}, 12, 0, std::nullopt, {}}}, {}}));
    GpuPdfiumEngine gpu(test::build_folder_pdfium());
    EXPECT_EQ(gpu.open_document(path).error(), "Pdfium not configured");
    ASSERT_TRUE(gpu.bind());
    ASSERT_EQ(gpu.open_document(path).value(), 1u);
    EXPECT_EQ(gpu.render_page(0, 960).value()->height, 1358u);
    EXPECT_EQ(gpu.extract_page_text(0).value(), "Hello");
    EXPECT_EQ(gpu.render_page(1, 960).error(), "Could not render page 1");
    gpu.close_document();
    EXPECT_EQ(gpu.extract_page_text(0).error(), "Could not extract text from page 0");
}

}  // namespace
}  // namespace pralune
