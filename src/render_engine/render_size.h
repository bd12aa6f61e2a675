#pragma once
// The bitmap size of a page render.
#include <cstdint>
#include <optional>

namespace pralune {

// Largest bitmap the engine renders: 2^27 pixels (512 MiB of RGBA). An A4 portrait page at
// 8192 px wide (8192 x 11586, about 95 million pixels) fits.
inline constexpr std::uint64_t MAX_RENDER_PIXELS = std::uint64_t{1} << 27;

struct RenderSize {
    int width = 0;
    int height = 0;
};

// The bitmap for a page of `page_width` x `page_height` units drawn `target_width` pixels
// wide: scale = target / page width, each side rounded half away from zero in 32-bit float
// and converted with saturation. Nothing when a side is not positive or the bitmap would
// exceed MAX_RENDER_PIXELS.
std::optional<RenderSize> render_size(float page_width, float page_height, std::uint32_t target_width);

}  // namespace pralune
