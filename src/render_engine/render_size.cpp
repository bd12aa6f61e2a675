/*
 * Works out the pixel size of a page render and refuses sizes that are empty or too large.
 */
#include "render_engine/render_size.h"

#include <cmath>
#include <limits>

namespace pralune {
namespace {

int saturating_round(float value) {
    // A page width of 0 gives an infinite scale and then 0 * infinity, which is NaN; returning 0
    // gets it refused.
    if (std::isnan(value)) return 0;
    float rounded = std::round(value);
    // INT_MAX becomes 2^31 as a float, so equality must saturate too: converting that value would
    // be undefined.
    if (rounded >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (rounded <= static_cast<float>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(rounded);
}

}  // namespace

std::optional<RenderSize> render_size(float page_width, float page_height, std::uint32_t target_width) {
    const float scale = static_cast<float>(target_width) / page_width;
    const int width = saturating_round(page_width * scale);
    const int height = saturating_round(page_height * scale);
    if (width <= 0 || height <= 0) return std::nullopt;
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > MAX_RENDER_PIXELS) {
        return std::nullopt;
    }
    return RenderSize{width, height};
}

}  // namespace pralune
