/*
 * Admits a pixel buffer as a view only when its clamped size fits both the buffer and
 * kMaxPictureBytes.
 */
#include "outputs/rgba_source.h"

#include <algorithm>

namespace pralune {

bool holds_pixels(std::uint64_t bytes, std::uint64_t width, std::uint64_t height) {
    const std::uint64_t count = bytes / 4;
    if (width == 0 || height == 0) return true;
    // Dividing avoids a wrapping product: 10 bytes give count 2, so 2 x 1 passes and 2 x 2 fails.
    return width <= count && height <= count / width;
}

std::optional<RgbaSource> checked_rgba_source(std::span<const std::uint8_t> pixels,
                                              std::uint64_t width, std::uint64_t height) {
    const std::uint64_t w = std::max<std::uint64_t>(width, 1);
    const std::uint64_t h = std::max<std::uint64_t>(height, 1);
    if (!holds_pixels(pixels.size(), w, h)) return std::nullopt;
    if (!holds_pixels(kMaxPictureBytes, w, h)) return std::nullopt;
    // Neither cast truncates: both sides are at least 1 and their product passed the limit above.
    return RgbaSource{pixels.data(), static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
}

}  // namespace pralune
