/*
 * Checks three independent steps around rendering a page: choosing the bitmap size, premultiplying
 * its pixels by alpha, and turning UTF-16 text into UTF-8. Each test is a table of inputs and
 * exact results, with nullopt standing for a refusal.
 */
#include "render_engine/page_pixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "render_engine/utf16_text.h"

namespace pralune {
namespace {

// The target is the width in pixels, and the height follows from the page's proportions: 960 x
// 841.89 / 595.28 = 1357.7, which rounds to 1358.
TEST(RenderSize, RoundsEachSideAndRefusesEmptyOrOversizedBitmaps) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float page_width, page_height;
        std::uint32_t target;
        std::optional<std::pair<int, int>> want;
    } cases[] = {
        {595.28f, 841.89f, 960, {{960, 1358}}},
        {595.28f, 841.89f, 8192, {{8192, 11586}}},  // the largest page the cap must admit
        {841.89f, 595.28f, 8192, {{8192, 5792}}},
        {100.0f, 0.4f, 1, std::nullopt},            // height rounds to 0
        {595.28f, 841.89f, 0, std::nullopt},
        {595.28f, 841.89f, 12000, std::nullopt},    // 12000 x 16971 is over 2^27 pixels
        {1.0f, 1e9f, 1000, std::nullopt},           // saturates at INT_MAX rows: the product needs 64 bits
        {0.0f, 100.0f, 100, std::nullopt},
        {-10.0f, 100.0f, 100, std::nullopt},
        {nan, 100.0f, 100, std::nullopt},
    };
    for (const auto& c : cases) {
        auto size = render_size(c.page_width, c.page_height, c.target);
        // A refused row has no size to compare, so it ends here.
        if (!c.want) {
            EXPECT_FALSE(size) << c.page_width << "x" << c.page_height << " at " << c.target;
            continue;
        }
        ASSERT_TRUE(size) << c.page_width << "x" << c.page_height << " at " << c.target;
        EXPECT_EQ(size->width, c.want->first);
        EXPECT_EQ(size->height, c.want->second);
    }
    // The product is 94912512 pixels. If the cap is ever lowered below that, this line names the
    // cause directly.
    EXPECT_LE(8192ull * 11586ull, MAX_RENDER_PIXELS);
}

// In the last row, alpha 1 scales linear 1.0 to 0.0039, which encodes to 13, not 1. The 128 lands
// on the straight part of the sRGB curve and gives 3.
TEST(Premultiply, OpaqueUnchangedClearZeroedOthersScaledInLinearLight) {
    struct Case {
        std::vector<std::uint8_t> in, want;
    } cases[] = {
        {{1, 2, 3, 255}, {1, 2, 3, 255}},
        {{10, 20, 30, 0}, {0, 0, 0, 0}},
        // Linear 1.0 x 128/255 = 0.502, encoded 0.737 -> 188 (not 128, which plain sRGB scaling gives).
        {{255, 255, 255, 128}, {188, 188, 188, 128}},
        {{0, 0, 0, 128}, {0, 0, 0, 128}},
        {{255, 128, 0, 1}, {13, 3, 0, 1}},
    };
    for (const auto& c : cases) {
        // Among opaque pixels, so the per-block shortcut is not taken for the whole block.
        std::vector<std::uint8_t> rgba(4 * 3000, 255);
        // The pixel under test is number 1500 of 3000, at byte 6000, with opaque white on both
        // sides.
        std::copy(c.in.begin(), c.in.end(), rgba.begin() + 4 * 1500);
        premultiply_rgba(rgba);
        EXPECT_EQ(std::vector<std::uint8_t>(rgba.begin() + 4 * 1500, rgba.begin() + 4 * 1501), c.want);
        // Shows that the neighbours were left alone: 11996 bytes of 255 around the pixel, plus
        // those the result itself holds, such as one for {1, 2, 3, 255}.
        EXPECT_EQ(std::count(rgba.begin(), rgba.end(), 255), static_cast<long>(rgba.size() - 4) +
                                                                  std::count(c.want.begin(), c.want.end(), 255));
    }
}

// A pair adds 10 bits from each half to 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
// 0x1F600. Half a pair, at the end or before an ordinary unit, refuses the whole text.
TEST(Utf16Text, DecodesPairsAndRefusesLoneSurrogates) {
    struct Case {
        std::vector<std::uint16_t> units;
        std::optional<std::string> want;
    } cases[] = {
        {{}, ""},
        {{'H', 'i', 0x00E7, 0x20AC}, "Hi\u00e7\u20ac"},
        {{0xD83D, 0xDE00, '!'}, "\U0001F600!"},
        {{0xDBFF, 0xDFFF}, "\U0010FFFF"},
        {{'a', 0xD83D}, std::nullopt},
        {{0xDE00, 'a'}, std::nullopt},
        {{0xD83D, 'a'}, std::nullopt},
    };
    // Empty input must give an empty string, which differs from the nullopt of a refusal.
    for (const auto& c : cases) EXPECT_EQ(utf16_to_utf8(c.units), c.want);
}

}  // namespace
}  // namespace pralune
