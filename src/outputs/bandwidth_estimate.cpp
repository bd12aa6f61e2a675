/*
 * Estimates a feed's bit rate from a table of common sizes, or by picture area for other sizes,
 * and formats the result for display. Both ways give the rate at 30 or 60 frames per second, which
 * is then scaled to the real frame rate.
 */
#include "outputs/bandwidth_estimate.h"

#include <algorithm>
#include <cstdio>

namespace pralune {
namespace {

struct FixedRow {
    std::uint32_t width, height, nominal;
    float by_quality[3];
};

constexpr FixedRow kFixed[] = {
    {1280, 720, 30, {22.5f, 34.0f, 68.0f}},    {1280, 720, 60, {45.0f, 68.0f, 136.0f}},
    {1920, 1080, 30, {43.0f, 100.0f, 130.0f}}, {1920, 1080, 60, {86.0f, 200.0f, 260.0f}},
    {3840, 2160, 30, {100.0f, 150.0f, 300.0f}}, {3840, 2160, 60, {200.0f, 300.0f, 600.0f}},
};

constexpr float kReferenceArea = 2073600.0f;  // 1920 x 1080
// The 1920 x 1080 row relative to its High value: 43 / 130 and 100 / 130.
constexpr float kQualityFactor[3] = {0.33076924f, 0.7692308f, 1.0f};

}  // namespace

float network_bitrate_for(std::uint32_t width, std::uint32_t height, std::uint32_t fps, std::uint8_t quality) {
    const std::uint32_t w = width < 3 ? 2 : width;
    const std::uint32_t h = height < 3 ? 2 : height;
    const std::uint32_t f = fps == 0 ? 1 : std::min<std::uint32_t>(fps, 120);
    const std::uint32_t nominal = f <= 30 ? 30 : 60;
    // Only 0, 1 and 2 are defined; anything else is read as High rather than past the table.
    const std::size_t q = std::min<std::size_t>(quality, 2);
    // 50 fps uses the 60 rows with a share of 0.833, so 1920 x 1080 at High gives about 216.7; 120
    // fps gives a share of 2.
    const float share = static_cast<float>(f) / static_cast<float>(nominal);
    for (const FixedRow& row : kFixed) {
        if (row.width == w && row.height == h && row.nominal == nominal) return share * row.by_quality[q];
    }
    // 2560 x 1440 has 1.78 times the reference area, so 30 fps at High gives about 231. The floor
    // keeps tiny sizes above zero.
    const float area = std::max(static_cast<float>(h) * static_cast<float>(w) / kReferenceArea, 0.01f);
    const float rate = (nominal == 30 ? 130.0f : 260.0f) * kQualityFactor[q];
    return share * (area * rate);
}

std::string bandwidth_estimate_text(float megabits_per_second) {
    char text[64];
    std::snprintf(text, sizeof text, "Bandwidth Estimate: %.1f Mbps", static_cast<double>(megabits_per_second));
    return text;
}

}  // namespace pralune
