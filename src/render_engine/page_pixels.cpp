/*
 * Works out the pixel size of a page render and turns straight-alpha RGBA into premultiplied RGBA
 * in place. Colours are scaled by alpha in linear light: decoded through a table, multiplied, then
 * encoded back to sRGB. Premultiplying the same translucent pixels twice would darken them again.
 */
#include "render_engine/page_pixels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace pralune {
namespace {

// Casting a float outside the range of int is undefined, so both ends are caught first. The
// largest int becomes 2147483648 as a float, one too many, hence >= and not >. NaN gives 0, which
// render_size refuses.
int saturating_round(float value) {
    if (std::isnan(value)) return 0;
    float rounded = std::round(value);
    if (rounded >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (rounded <= static_cast<float>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(rounded);
}

// Filled on the first call and shared by later ones; the language makes that first filling safe
// across threads.
const std::array<float, 256>& srgb_to_linear() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) {
            float c = static_cast<float>(i) / 255.0f;
            t[i] = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
        }
        return t;
    }();
    return table;
}

std::uint8_t linear_to_srgb(float linear) {
    float c = linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
    float scaled = std::round(c * 255.0f);
    if (scaled <= 0.0f) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<std::uint8_t>(scaled);
}

// White at alpha 128 becomes 188, not 128: half the light lies well above the middle of the sRGB
// scale.
void premultiply_pixel(std::uint8_t* pixel) {
    const std::uint8_t alpha = pixel[3];
    if (alpha == 255) return;
    if (alpha == 0) {
        pixel[0] = pixel[1] = pixel[2] = 0;
        return;
    }
    const auto& decode = srgb_to_linear();
    const float a = static_cast<float>(alpha) / 255.0f;
    for (int c = 0; c < 3; ++c) pixel[c] = linear_to_srgb(decode[pixel[c]] * a);
}

}  // namespace

std::optional<RenderSize> render_size(float page_width, float page_height, std::uint32_t target_width) {
    // A 612 x 792 page at target 1920 gets a scale of about 3.137 and comes out as 1920 x 2485. A
    // page width of 0 makes the scale infinite and the width NaN, which ends as 0 and is refused
    // below.
    const float scale = static_cast<float>(target_width) / page_width;
    const int width = saturating_round(page_width * scale);
    const int height = saturating_round(page_height * scale);
    if (width <= 0 || height <= 0) return std::nullopt;
    // Widened before multiplying, since the product of two ints can overflow int.
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > MAX_RENDER_PIXELS) {
        return std::nullopt;
    }
    return RenderSize{width, height};
}

void premultiply_rgba(std::span<std::uint8_t> rgba) {
    // Rendered pages are opaque: find that out a block at a time (the AND of every pixel
    // word keeps the alpha byte at 255 only when all alphas are 255) and touch nothing.
    constexpr std::size_t block_pixels = 1024;
    const std::size_t pixel_count = rgba.size() / 4;
    for (std::size_t first = 0; first < pixel_count; first += block_pixels) {
        const std::size_t count = std::min(block_pixels, pixel_count - first);
        std::uint8_t* block = rgba.data() + first * 4;
        std::uint32_t all = 0xFFFFFFFFu;
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t word;
            std::memcpy(&word, block + i * 4, 4);
            all &= word;
        }
        // Copied back to bytes so that index 3 is the alpha on either byte order.
        std::uint8_t alpha_bits[4];
        std::memcpy(alpha_bits, &all, 4);
        if (alpha_bits[3] == 255) continue;
        for (std::size_t i = 0; i < count; ++i) premultiply_pixel(block + i * 4);
    }
}

}  // namespace pralune
