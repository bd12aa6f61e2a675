#include "render_engine/premultiply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace pralune {
namespace {

TEST(Premultiply, ScalesColoursInLinearLight) {
    std::vector<std::uint8_t> rgba = {
        12, 34, 56, 255,    // opaque: unchanged
        90, 80, 70, 0,      // transparent: all zero
        255, 0, 200, 128,   // half: 188 rather than the 128 of a plain byte product
        100, 100, 100, 1,
    };
    premultiply_rgba(rgba);
    EXPECT_EQ(rgba, (std::vector<std::uint8_t>{12, 34, 56, 255, 0, 0, 0, 0, 188, 0, 147, 128, 2, 2, 2, 1}));
}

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
        std::copy(c.in.begin(), c.in.end(), rgba.begin() + 4 * 1500);
        premultiply_rgba(rgba);
        EXPECT_EQ(std::vector<std::uint8_t>(rgba.begin() + 4 * 1500, rgba.begin() + 4 * 1501), c.want);
        EXPECT_EQ(std::count(rgba.begin(), rgba.end(), 255), static_cast<long>(rgba.size() - 4) +
                                                                  std::count(c.want.begin(), c.want.end(), 255));
    }
}

}  // namespace
}  // namespace pralune
