/*
 * Checks network_bitrate_for against a table of sizes, frame rates and qualities, then passes each
 * result to bandwidth_estimate_text to check the line shown for it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "outputs/bandwidth_estimate.h"

namespace pralune {
namespace {

struct Case {
    std::uint32_t width, height, fps;
    std::uint8_t quality;
    float estimate;
    const char* shown;
};

TEST(NetworkBitrateFor, TableSizesAndProportionalFallback) {
    constexpr std::uint8_t Low = 0, Medium = 1, High = 2;
    const Case cases[] = {
        {1920, 1080, 30, Medium, 100.0f, "100.0"},
        {1920, 1080, 25, High, 108.33333f, "108.3"},
        {1920, 1080, 50, Low, 71.666664f, "71.7"},
        {1920, 1080, 31, High, 134.33333f, "134.3"},  // nominal 60
        {1920, 1080, 0, High, 4.3333335f, "4.3"},     // counts as 1 at nominal 30
        {1280, 720, 60, Low, 45.0f, "45.0"},
        {1280, 720, 30, Low, 22.5f, "22.5"},
        {3840, 2160, 120, High, 1200.0f, "1200.0"},
        {3840, 2160, 240, High, 1200.0f, "1200.0"},  // capped at 120
        {2560, 1440, 60, High, 462.22223f, "462.2"},
        {640, 360, 30, Low, 4.7777777f, "4.8"},
        {1366, 768, 30, Medium, 50.592594f, "50.6"},
        {1, 1, 0, Low, 0.014333333f, "0.0"},  // area floor 0.01
    };
    for (const auto& c : cases) {
        // Rates between the nominal ones scale in proportion: 1080p High at 25 is 130 * 25 / 30 =
        // 108.33, and at 31 it is 260 * 31 / 60 = 134.33. Sizes outside the table scale by area,
        // so 640x360 costs a ninth of 1080p.
        const float got = network_bitrate_for(c.width, c.height, c.fps, c.quality);
        EXPECT_FLOAT_EQ(got, c.estimate) << c.width << "x" << c.height << "@" << c.fps << " q" << int(c.quality);
        EXPECT_EQ(bandwidth_estimate_text(got), std::string("Bandwidth Estimate: ") + c.shown + " Mbps");
    }
}

}  // namespace
}  // namespace pralune
