/*
 * Tests drawing pen strokes and a laser dot straight into the bytes of a feed picture. Points are
 * fractions of the slide, clamped to 0..1 and mapped through the target rectangle to canvas
 * pixels; a stroke is a run of discs of radius 3 and the laser a single disc of radius 8. Picture
 * owns a zeroed buffer, burns the overlay into it and tells which pixels took the colour, so
 * results are checked as pixel counts and column sets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "outputs/pen_overlay.h"

namespace pralune {
namespace {

// A zeroed picture of 4-byte pixels to draw into.
struct Picture {
    std::uint32_t width, height;
    std::vector<std::uint8_t> bytes;
    Picture(std::uint32_t w, std::uint32_t h) : width(w), height(h), bytes(std::size_t{w} * h * 4, 0) {}

    // Nothing checks bounds here, so x and y must lie inside the picture. All four bytes have to
    // match, alpha included.
    bool painted(std::int64_t x, std::int64_t y, OverlayColour c) const {
        const std::uint8_t* p = bytes.data() + (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4;
        return p[0] == c[0] && p[1] == c[1] && p[2] == c[2] && p[3] == c[3];
    }
    std::size_t count(OverlayColour c) const {
        std::size_t n = 0;
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x) n += painted(x, y, c);
        return n;
    }
    std::set<std::uint32_t> columns_in_row(std::uint32_t y, OverlayColour c) const {
        std::set<std::uint32_t> cols;
        for (std::uint32_t x = 0; x < width; ++x)
            if (painted(x, y, c)) cols.insert(x);
        return cols;
    }
    void burn(const LetterboxRect& rect, const std::vector<PenStroke>& strokes, std::optional<SlidePoint> laser,
              SegmentStepping stepping, OverlayColour colour) {
        burn_pen_overlay(bytes, width, height, rect, strokes, laser, stepping, colour);
    }
};

constexpr SegmentStepping kBoth[] = {SegmentStepping::FloatEnds, SegmentStepping::IntegerEnds};

struct DiscCase {
    const char* what;
    std::vector<PenStroke> strokes;
    std::optional<SlidePoint> laser;
    std::size_t painted;
};

TEST(BurnPenOverlay, DiscSizes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The whole-number offsets with i * i + j * j <= 9 number 29, and those with <= 64 number 197:
    // the stroke and laser discs. A stroke needs two points to draw anything, and coinciding
    // points leave one disc because repainting the same pixels adds none.
    const DiscCase cases[] = {
        {"nothing to draw", {}, std::nullopt, 0},
        {"a click without a drag", {PenStroke{{{0.5f, 0.5f}}}}, std::nullopt, 0},
        {"two coincident points", {PenStroke{{{0.5f, 0.5f}, {0.5f, 0.5f}}}}, std::nullopt, 29},
        {"laser dot", {}, SlidePoint{0.5f, 0.5f}, 197},
        {"NaN laser counts as the corner (0, 0)", {}, SlidePoint{nan, nan}, 197},
        {"NaN stroke point counts as 0", {PenStroke{{{nan, 0.5f}, {0.0f, 0.5f}}}}, std::nullopt, 29},
    };
    for (const auto stepping : kBoth) {
        for (const auto& c : cases) {
            // The target sits inside the buffer with room for whole discs around it.
            Picture pic(64, 64);
            pic.burn({20, 20, 24, 24}, c.strokes, c.laser, stepping, kNdiOverlayColour);
            EXPECT_EQ(pic.count(kNdiOverlayColour), c.painted) << c.what;
        }
    }
    Picture pic(64, 64);
    pic.burn({20, 20, 24, 24}, {}, SlidePoint{nan, nan}, SegmentStepping::FloatEnds, kOmtOverlayColour);
    EXPECT_TRUE(pic.painted(20, 20, kOmtOverlayColour));
    // The slide corner maps to pixel (20, 20), so the radius of 8 reaches column 12 and not 11.
    EXPECT_TRUE(pic.painted(12, 20, kOmtOverlayColour));
    EXPECT_FALSE(pic.painted(11, 20, kOmtOverlayColour));
}

TEST(BurnPenOverlay, NdiDotsAtThePictureEdgeSpillIntoTheBars) {
    // Feed 1920 x 1080 with a 1440-wide picture at x = 240.
    const LetterboxRect rect{240, 0, 1440, 1080};
    Picture laser(1920, 1080);
    // The fraction 1.0 maps to 240 + 1440 = 1680, already the first column of the right bar, so
    // the uncut dot spans 1680 - 8 to 1680 + 8.
    laser.burn(rect, {}, SlidePoint{1.0f, 0.5f}, SegmentStepping::FloatEnds, kNdiOverlayColour);
    EXPECT_EQ(laser.count(kNdiOverlayColour), 197u);
    EXPECT_EQ(laser.columns_in_row(540, kNdiOverlayColour).size(), 17u);
    EXPECT_EQ(*laser.columns_in_row(540, kNdiOverlayColour).begin(), 1672u);
    EXPECT_EQ(*laser.columns_in_row(540, kNdiOverlayColour).rbegin(), 1688u);  // 9 columns into the bar

    // A stroke along the left edge (x = 0) reaches 3 columns into the left bar.
    Picture stroke(1920, 1080);
    stroke.burn(rect, {PenStroke{{{0.0f, 0.25f}, {0.0f, 0.75f}}}}, std::nullopt, SegmentStepping::FloatEnds,
                kNdiOverlayColour);
    EXPECT_EQ(stroke.columns_in_row(540, kNdiOverlayColour), (std::set<std::uint32_t>{237, 238, 239, 240, 241, 242, 243}));
    // Strokes are drawn in opaque red bytes 0, 0, 255, 255; nothing else is touched.
    EXPECT_EQ(stroke.count(kNdiOverlayColour) + stroke.count({0, 0, 0, 0}), std::size_t{1920} * 1080);
}

TEST(BurnPenOverlay, OmtDotsAtTheSourceCornerAreCut) {
    Picture pic(1920, 1080);
    pic.burn({0, 0, 1920, 1080}, {}, SlidePoint{1.0f, 1.0f}, SegmentStepping::IntegerEnds, kOmtOverlayColour);
    // The centre (1920, 1080) lies just outside the canvas both ways, so only the quarter with
    // both offsets negative is drawn: (197 - 1 - 4 * 8) / 4 = 41.
    EXPECT_EQ(pic.count(kOmtOverlayColour), 41u);
    for (std::uint32_t y = 1072; y < 1080; ++y) {
        for (std::uint32_t x = 1912; x < 1920; ++x) {
            const std::int64_t i = std::int64_t{x} - 1920, j = std::int64_t{y} - 1080;
            EXPECT_EQ(pic.painted(x, y, kOmtOverlayColour), i * i + j * j <= 64) << x << "," << y;
        }
    }
    // Coordinates beyond the slide are clamped to its edge first.
    Picture clamped(1920, 1080);
    clamped.burn({0, 0, 1920, 1080}, {}, SlidePoint{7.0f, -3.0f}, SegmentStepping::IntegerEnds, kOmtOverlayColour);
    std::size_t expected = 0;
    // 7 becomes 1 and -3 becomes 0, which puts the centre at (1920, 0). Row 0 is inside the
    // canvas, so j starts at 0 and the count is 41 + 8 = 49.
    for (std::int64_t j = 0; j <= 8; ++j)
        for (std::int64_t i = -8; i < 0; ++i) expected += i * i + j * j <= 64;
    EXPECT_EQ(clamped.count(kOmtOverlayColour), expected);
    EXPECT_TRUE(clamped.painted(1919, 0, kOmtOverlayColour));
}

TEST(BurnPenOverlay, SegmentSteppingVariants) {
    // Ends at 100.4 and 103.6 on a 1000-wide target. The brush row 3 below a step point
    // holds only the step point's own column, so that row shows where the steps landed.
    struct Case {
        SegmentStepping stepping;
        std::set<std::uint32_t> steps;
    };
    // Three equal steps from 100.4 to 103.6 pass 101.47 and 102.53, which round to 101 and 103, so
    // column 102 gets no step. With the ends rounded first, to 100 and 104, the steps land on each
    // column between them.
    const Case cases[] = {
        {SegmentStepping::FloatEnds, {100, 101, 103, 104}},
        {SegmentStepping::IntegerEnds, {100, 101, 102, 103, 104}},
    };
    for (const auto& c : cases) {
        Picture pic(1000, 40);
        pic.burn({0, 0, 1000, 40}, {PenStroke{{{0.1004f, 0.5f}, {0.1036f, 0.5f}}}}, std::nullopt, c.stepping,
                 kOmtOverlayColour);
        EXPECT_EQ(pic.columns_in_row(23, kOmtOverlayColour), c.steps);
        // Both paint a line without gaps.
        std::set<std::uint32_t> full;
        // The discs reach 3 columns past the outer steps, from 100 - 3 to 104 + 3, and overlap
        // enough to cover a skipped column.
        for (std::uint32_t x = 97; x <= 107; ++x) full.insert(x);
        EXPECT_EQ(pic.columns_in_row(20, kOmtOverlayColour), full);
    }
}

TEST(BurnPenOverlay, NeverWritesIntoABufferShorterThanItsPicture) {
    // The buffer claims 64 x 64 pixels but holds only 10 rows: nothing may be drawn.
    std::vector<std::uint8_t> storage(std::size_t{64} * 64 * 4, 0);
    // The span is a window on full-size storage, so a write past its end lands in memory the test
    // owns and is counted below. The stroke starts at row 0, which the span does hold, yet even
    // that row must stay blank.
    std::span<std::uint8_t> short_buffer(storage.data(), std::size_t{64} * 10 * 4);
    for (const auto stepping : kBoth) {
        burn_pen_overlay(short_buffer, 64, 64, {0, 0, 64, 64}, std::vector<PenStroke>{PenStroke{{{0, 0}, {1, 1}}}},
                         SlidePoint{0.5f, 0.9f}, stepping, kOmtOverlayColour);
    }
    EXPECT_EQ(std::count(storage.begin(), storage.end(), 0), static_cast<std::ptrdiff_t>(storage.size()));
}

}  // namespace
}  // namespace pralune
