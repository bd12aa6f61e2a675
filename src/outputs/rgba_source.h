#pragma once
#include <cstdint>
#include <optional>
#include <span>

namespace pralune {

// A picture of 4-byte pixels (R, G, B, A unless said otherwise), rows top to bottom
// without padding, checked to hold width * height pixels.
struct RgbaSource {
    const std::uint8_t* pixels = nullptr;
    std::uint32_t width = 0;   // at least 1
    std::uint32_t height = 0;  // at least 1
};

// Largest picture length in bytes the picture code accepts: sizes and strides handed to
// the resizer and the runtimes are signed 32-bit.
inline constexpr std::uint64_t kMaxPictureBytes = 0x7FFFFFFF;

// The source as a checked view: width and height taken as at least 1, and `pixels` must
// hold that many 4-byte pixels (surplus bytes are ignored). Nothing when it holds fewer,
// or when the picture would reach past kMaxPictureBytes.
std::optional<RgbaSource> checked_rgba_source(std::span<const std::uint8_t> pixels,
                                              std::uint64_t width, std::uint64_t height);

// True when `bytes` holds width * height 4-byte pixels, computed without overflow.
bool holds_pixels(std::uint64_t bytes, std::uint64_t width, std::uint64_t height);

}  // namespace pralune
