#pragma once
#include <cstdint>

namespace pralune {

// Largest feed side. Keeps every canvas stride and length of a feed picture inside a
// signed 32-bit value (16384 * 16384 * 4 bytes = 1 GiB), which the runtimes and the
// resizer take their sizes as.
inline constexpr std::uint32_t kMaxFeedSide = 16384;

// The size and frame rate of a network feed, always in normalised form.
struct FeedFormat {
    std::uint32_t width = 2;   // even, 2..kMaxFeedSide
    std::uint32_t height = 2;  // 2..kMaxFeedSide, odd values kept
    std::uint32_t fps = 1;     // 1..120
    bool operator==(const FeedFormat&) const = default;
};

// The feed format for an asked size and rate: width below 3 becomes 2, otherwise its
// lowest bit is cleared; height below 3 becomes 2; fps 0 becomes 1, above 120 is 120.
// Sides above kMaxFeedSide are capped there.
FeedFormat normalize_feed_format(std::uint32_t width, std::uint32_t height, std::uint32_t fps);

}  // namespace pralune
