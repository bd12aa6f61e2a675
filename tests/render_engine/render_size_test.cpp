/*
 * Checks how render_size turns a page size and a target width into bitmap dimensions, using a
 * table of sizes. The width is the target and the height is scaled by the same factor and rounded:
 * 960 * 841.89 / 595.28 is 1357.7, so 1358. An empty result means that the size was refused.
 */
#include "render_engine/render_size.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pralune {
namespace {

TEST(RenderSize, RoundsEachSideAndRefusesEmptyOrOversizedBitmaps) {
    // NaN compares false with everything, so a test such as width <= 0 would not catch it.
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
        if (!c.want) {
            EXPECT_FALSE(size) << c.page_width << "x" << c.page_height << " at " << c.target;
            continue;
        }
        ASSERT_TRUE(size) << c.page_width << "x" << c.page_height << " at " << c.target;
        EXPECT_EQ(size->width, c.want->first);
        EXPECT_EQ(size->height, c.want->second);
    }
    // 94,912,512 pixels, which ties the table's largest accepted page to the constant itself.
    EXPECT_LE(8192ull * 11586ull, MAX_RENDER_PIXELS);
}

}  // namespace
}  // namespace pralune
