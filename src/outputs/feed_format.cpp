/*
 * Turns any asked size and rate into a usable feed format, clamping instead of failing.
 */
#include "outputs/feed_format.h"

#include <algorithm>

namespace pralune {

FeedFormat normalize_feed_format(std::uint32_t width, std::uint32_t height, std::uint32_t fps) {
    FeedFormat format;
    // Clearing the lowest bit keeps width even: 1921 gives 1920.
    format.width = width < 3 ? 2 : std::min(width, kMaxFeedSide) & ~std::uint32_t{1};
    format.height = height < 3 ? 2 : std::min(height, kMaxFeedSide);
    format.fps = fps == 0 ? 1 : std::min<std::uint32_t>(fps, 120);
    return format;
}

}  // namespace pralune
