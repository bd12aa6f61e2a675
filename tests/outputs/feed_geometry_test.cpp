/*
 * Tests how an asked feed size and rate are brought into range, and how a source picture is
 * scaled, centred and painted into a feed canvas. Sources are built by hand as red, green, blue,
 * alpha bytes; the canvas comes back as blue, green, red with alpha 255. The tests find pixels
 * through pixel_at, which relies on canvas rows being packed without padding. Bytes are compared
 * exactly where the result is fixed, and a tolerance is allowed only where the triangle filter
 * blends neighbours.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "outputs/feed_format.h"
#include "outputs/letterbox.h"

namespace pralune {
namespace {

struct FormatCase {
    std::uint32_t width, height, fps;
    FeedFormat expected;
};

// Width is rounded down to an even number but height is not: 1281 x 721 becomes 1280 x 721. Both
// sides are held to 2..16384 and the rate to 1..120, so an all-zero request gives 2 x 2 at 1.
TEST(NormalizeFeedFormat, AskedSizesAndRates) {
    const FormatCase cases[] = {
        {0, 0, 0, {2, 2, 1}},
        {1, 1, 0, {2, 2, 1}},
        {3, 3, 30, {2, 3, 30}},
        {1281, 721, 200, {1280, 721, 120}},
        {1921, 1081, 240, {1920, 1081, 120}},
        {1920, 1080, 120, {1920, 1080, 120}},
        // Sides that would take a canvas past 32-bit lengths are capped.
        {100001, 4294967295u, 60, {16384, 16384, 60}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalize_feed_format(c.width, c.height, c.fps), c.expected)
            << c.width << "x" << c.height << "@" << c.fps;
    }
}

// A source whose every pixel differs: R = x, G = y, B = 7, A = 99 (alpha must be dropped).
std::vector<std::uint8_t> pattern(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> px;
    px.reserve(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            // The casts keep only the low byte, so pixels stay distinct only while both sides are
            // at most 256.
            px.insert(px.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 99});
        }
    }
    return px;
}

const std::uint8_t* pixel_at(const LetterboxedPicture& p, std::uint32_t feed_width, std::uint32_t x, std::uint32_t y) {
    // Nothing checks bounds here: feed_width must be the width the canvas was made with, or the
    // pointer lands on another pixel.
    return p.canvas.data() + (std::size_t{y} * feed_width + x) * 4;
}

struct RectCase {
    std::uint32_t src_w, src_h, feed_w, feed_h;
    LetterboxRect expected;
};

TEST(LetterboxPicture, FitsCentresAndPaintsBarsBlack) {
    // The smaller side ratio sets the scale. 1080 x 1920 into 1920 x 1080 scales by 0.5625 to
    // 607.5, rounded to 608, leaving (1920 - 608) / 2 = 656 on the left. 999 x 1000 comes to
    // 719.28 wide and ends at the even 718, while 1366 x 768 keeps the odd height 1079 and its
    // spare row falls at the bottom. The 10000 x 1 strip would be 0.128 rows high and is held to
    // 2.
    const RectCase cases[] = {
        {1920, 1080, 1280, 720, {0, 0, 1280, 720}},
        {1440, 1080, 1920, 1080, {240, 0, 1440, 1080}},
        {1080, 1920, 1920, 1080, {656, 0, 608, 1080}},
        {999, 1000, 1280, 720, {281, 0, 718, 720}},
        {1366, 768, 1920, 1080, {0, 0, 1920, 1079}},
        {10000, 1, 1280, 720, {0, 359, 1280, 2}},
    };
    for (const auto filter : {ResizeFilter::NearestNeighbour, ResizeFilter::Triangle}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.src_w << "x" << c.src_h << " into " << c.feed_w << "x" << c.feed_h
                                            << " filter " << static_cast<int>(filter));
            // The source alpha is 200 as well, so the 255 expected below shows that it is not
            // copied.
            const std::vector<std::uint8_t> src(std::size_t{c.src_w} * c.src_h * 4, 200);
            const auto picture = letterbox_picture(src, c.src_w, c.src_h, c.feed_w, c.feed_h, filter, "bad");
            ASSERT_TRUE(picture.has_value());
            EXPECT_EQ(picture->rect, c.expected);
            ASSERT_EQ(picture->canvas.size(), std::size_t{c.feed_w} * c.feed_h * 4);
            // Mismatches are counted and checked once; otherwise one bad canvas could report up to
            // 1920 x 1080 failures.
            std::size_t wrong = 0;
            for (std::uint32_t y = 0; y < c.feed_h; ++y) {
                for (std::uint32_t x = 0; x < c.feed_w; ++x) {
                    const bool inside = x >= c.expected.x && x < c.expected.x + c.expected.width &&
                                        y >= c.expected.y && y < c.expected.y + c.expected.height;
                    const std::uint8_t v = inside ? 200 : 0;
                    const std::uint8_t* p = pixel_at(*picture, c.feed_w, x, y);
                    wrong += p[0] != v || p[1] != v || p[2] != v || p[3] != 255;
                }
            }
            EXPECT_EQ(wrong, 0u);
        }
    }
}

TEST(LetterboxPicture, SameSizeIsCopiedInBlueGreenRedOrderWithoutAlpha) {
    const auto src = pattern(4, 2);
    for (const auto filter : {ResizeFilter::NearestNeighbour, ResizeFilter::Triangle}) {
        // The height limits the scale to 1, so the picture sits unscaled between two bars of 2
        // columns and can be compared byte for byte under either filter.
        const auto picture = letterbox_picture(src, 4, 2, 8, 2, filter, "bad");
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(picture->rect, (LetterboxRect{2, 0, 4, 2}));
        for (std::uint32_t y = 0; y < 2; ++y) {
            for (std::uint32_t x = 0; x < 4; ++x) {
                const std::uint8_t* p = pixel_at(*picture, 8, x + 2, y);
                EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{7, static_cast<int>(y), static_cast<int>(x), 255}));
            }
        }
    }
}

TEST(LetterboxPicture, AReusedCanvasIsRewrittenWhole) {
    const auto src = pattern(30, 40);
    for (const auto filter : {ResizeFilter::NearestNeighbour, ResizeFilter::Triangle}) {
        const auto fresh = letterbox_picture(src, 30, 40, 64, 36, filter, "bad");
        // The canvas needs 9216 bytes, so the used buffers are exact, too short and too long. The
        // picture scales by 0.9 to about 27 of 64 columns, so leftover 0x55 bytes would show in
        // the bars.
        for (const std::size_t reused_size : {std::size_t{64} * 36 * 4, std::size_t{10}, std::size_t{100000}}) {
            const auto reused = letterbox_picture(src, 30, 40, 64, 36, filter, "bad",
                                                  std::vector<std::uint8_t>(reused_size, 0x55));
            ASSERT_TRUE(fresh && reused);
            EXPECT_EQ(reused->canvas, fresh->canvas) << reused_size;
        }
    }
}

TEST(LetterboxPicture, NearestNeighbourTakesTheCoveringSourcePixel) {
    // 3 x 3 into 8 x 8: destination d takes source floor((d + 0.5) * 3 / 8).
    const auto src = pattern(3, 3);
    const auto picture = letterbox_picture(src, 3, 3, 8, 8, ResizeFilter::NearestNeighbour, "bad");
    ASSERT_TRUE(picture.has_value());
    ASSERT_EQ(picture->rect, (LetterboxRect{0, 0, 8, 8}));
    // Column 2 gives 2.5 * 3 / 8 = 0.94, so source 0; column 3 gives 1.31, so source 1; column 5
    // gives 2.06, so source 2.
    const int source_of[8] = {0, 0, 0, 1, 1, 2, 2, 2};
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 8; ++x) {
            const std::uint8_t* p = pixel_at(*picture, 8, x, y);
            EXPECT_EQ(p[2], source_of[x]) << x << "," << y;
            EXPECT_EQ(p[1], source_of[y]) << x << "," << y;
        }
    }
    // A 2443-wide row stretched to 3840: column 3566 sits over floor(7133 * 2443 / 7680)
    // = 2268; the exact quotient 2268.9999 is a hair below the next pixel.
    std::vector<std::uint8_t> row;
    // Column numbers up to 2442 do not fit one byte, so red holds the low byte and green the high
    // one: 2268 is stored as 220 and 8.
    for (std::uint32_t x = 0; x < 2443; ++x) {
        row.insert(row.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x >> 8), 0, 255});
    }
    const auto wide = letterbox_picture(row, 2443, 1, 3840, 2, ResizeFilter::NearestNeighbour, "bad");
    ASSERT_TRUE(wide.has_value());
    ASSERT_EQ(wide->rect, (LetterboxRect{0, 0, 3840, 2}));
    for (const std::uint32_t x : {0u, 1u, 3565u, 3566u, 3567u, 3839u}) {
        const std::uint8_t* p = pixel_at(*wide, 3840, x, 0);
        const std::uint32_t taken = p[2] | (std::uint32_t{p[1]} << 8);
        // For column 3566 the product is 17425919, one short of 2269 * 7680, so the slightest
        // rounding up would pick the wrong pixel; integer division stays at 2268.
        EXPECT_EQ(taken, (2 * std::uint64_t{x} + 1) * 2443 / 7680) << x;
    }
}

TEST(LetterboxPicture, TriangleReductionAveragesCoveredPixels) {
    // Columns, then rows, alternate 0 and 200; halving must blend them, not pick one.
    for (const bool by_rows : {false, true}) {
        std::vector<std::uint8_t> src;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 32; ++x) {
                const std::uint8_t v = (by_rows ? y : x) % 2 ? 200 : 0;
                src.insert(src.end(), {v, v, v, 255});
            }
        }
        const auto picture = letterbox_picture(src, 32, 16, 16, 8, ResizeFilter::Triangle, "bad");
        ASSERT_TRUE(picture.has_value());
        ASSERT_EQ(picture->rect, (LetterboxRect{0, 0, 16, 8}));
        for (std::size_t i = 0; i < picture->canvas.size(); i += 4) {
            // Picking a single source pixel would give 0 or 200, both outside the accepted 70 to
            // 130. The three colour bytes are equal in the source, so checking blue is enough.
            EXPECT_NEAR(picture->canvas[i], 100, 30) << (by_rows ? "rows " : "columns ") << i / 4;
            EXPECT_EQ(picture->canvas[i + 3], 255);
        }
    }
}

TEST(LetterboxPicture, TriangleKeepsEveryPixelInItsPlace) {
    // Red grows 4 per column, green 8 per row; after halving, output pixel (x, y) sits
    // over source columns 2x and 2x + 1 and rows 2y and 2y + 1.
    std::vector<std::uint8_t> src;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 64; ++x) {
            src.insert(src.end(), {static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 8), 50, 255});
        }
    }
    const auto picture = letterbox_picture(src, 64, 24, 32, 12, ResizeFilter::Triangle, "bad");
    ASSERT_TRUE(picture.has_value());
    ASSERT_EQ(picture->rect, (LetterboxRect{0, 0, 32, 12}));
    // The outermost pixels are skipped because the kernel is cut off at the border and no longer
    // averages evenly there.
    for (std::uint32_t y = 1; y + 1 < 12; ++y) {
        for (std::uint32_t x = 1; x + 1 < 32; ++x) {
            const std::uint8_t* p = pixel_at(*picture, 32, x, y);
            // Output column 5 covers source columns 10 and 11 with red 40 and 44, whose mean 42 is
            // 5 * 8 + 2.
            EXPECT_NEAR(p[2], x * 8 + 2, 1) << x << "," << y;   // red, now third
            EXPECT_NEAR(p[1], y * 16 + 4, 1) << x << "," << y;  // green
            EXPECT_EQ(p[0], 50);
        }
    }
}

// The sides are what the sender claims, pixels is how many the buffer really holds. The claims are
// 64-bit so that sizes with an overflowing product can be given.
struct InvalidCase {
    std::uint64_t width, height;
    std::size_t pixels;
    std::uint32_t feed_w, feed_h;
    bool valid;
};

TEST(LetterboxPicture, RefusesSourcesWithTooFewPixelsWithTheSendersText) {
    // A zero side counts as 1, so 0 x 5 needs five pixels and fails with none. 2^40 x 2^40 is
    // 2^80, whose low 64 bits are zero, so a wrapped product would look smaller than the 16 pixels
    // supplied.
    const InvalidCase cases[] = {
        {0, 0, 0, 64, 36, false},
        {0, 5, 0, 64, 36, false},
        {0, 0, 1, 64, 36, true},  // taken as 1 x 1
        {4, 4, 15, 64, 36, false},
        {4, 4, 16, 64, 36, true},
        {4, 4, 17, 64, 36, true},  // the 17th pixel is ignored
        // Claimed sizes whose pixel count overflows must not pass the check.
        {std::uint64_t{1} << 40, std::uint64_t{1} << 40, 16, 64, 36, false},
        {UINT64_MAX, 2, 16, 64, 36, false},
        // Feed sizes outside the normalised range.
        {4, 4, 16, 0, 0, false},
        {4, 4, 16, 1 << 20, 36, false},
    };
    // Two texts are tried to show that the error is the caller's own string and not a fixed one.
    for (const char* text : {"NDI: frame inválido", "OMT: frame inválido"}) {
        for (const auto& c : cases) {
            const std::vector<std::uint8_t> src(c.pixels * 4, 50);
            const auto picture = letterbox_picture(src, c.width, c.height, c.feed_w, c.feed_h,
                                                   ResizeFilter::NearestNeighbour, text);
            EXPECT_EQ(picture.has_value(), c.valid) << c.width << "x" << c.height << " with " << c.pixels;
            if (!c.valid && !picture) {
                EXPECT_EQ(picture.error(), text);
            }
        }
    }
}

}  // namespace
}  // namespace pralune
