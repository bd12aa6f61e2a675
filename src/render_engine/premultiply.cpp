/*
 * Scales the colours of RGBA pixels by their alpha in linear light, in place. Each block is first
 * scanned for alphas below 255, and only a block that has one is passed on to the per-pixel
 * conversion, which decodes through a table and encodes by formula.
 */
#include "render_engine/premultiply.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace pralune {
namespace {

const std::array<double, 256>& srgb_to_linear() {
    // Built once, on first use; a byte has only 256 values, so decoding never calls pow() per
    // pixel.
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            t[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table;
}

std::uint8_t linear_to_srgb(double linear) {
    const double c = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return static_cast<std::uint8_t>(std::clamp(std::lround(c * 255.0), 0L, 255L));
}

void premultiply_pixel(std::uint8_t* pixel) {
    const std::uint8_t alpha = pixel[3];
    if (alpha == 255) return;
    if (alpha == 0) {
        pixel[0] = pixel[1] = pixel[2] = 0;
        return;
    }
    const auto& decode = srgb_to_linear();
    const double a = alpha / 255.0;
    // White at alpha 128 is 1.0 * 0.502 in linear light, which encodes to 188 and not to 128.
    for (int c = 0; c < 3; ++c) pixel[c] = linear_to_srgb(decode[pixel[c]] * a);
}

}  // namespace

void premultiply_rgba(std::span<std::uint8_t> rgba) {
    // Rendered pages are opaque: find that out a block at a time and touch nothing. The AND
    // of every 8-byte word keeps both alpha bytes at 255 only when all alphas are 255; four
    // accumulators keep the loop from waiting on itself.
    constexpr std::size_t block_bytes = 4096;
    constexpr std::uint64_t alpha_mask = 0xFF000000FF000000ull;
    // Trailing bytes that do not make a whole pixel are left alone.
    const std::size_t total = rgba.size() - rgba.size() % 4;
    for (std::size_t first = 0; first < total; first += block_bytes) {
        const std::size_t count = std::min(block_bytes, total - first);
        std::uint8_t* block = rgba.data() + first;
        std::uint64_t acc[4] = {~0ull, ~0ull, ~0ull, ~0ull};
        std::size_t i = 0;
        for (; i + 32 <= count; i += 32) {
            std::uint64_t w[4];
            std::memcpy(w, block + i, 32);
            acc[0] &= w[0];
            acc[1] &= w[1];
            acc[2] &= w[2];
            acc[3] &= w[3];
        }
        for (; i < count; i += 4) {
            std::uint32_t pixel;
            std::memcpy(&pixel, block + i, 4);
            // The pixel is doubled into both halves of the word, so the same two-alpha mask serves
            // the pixels left over from the 32-byte steps.
            acc[0] &= (std::uint64_t{pixel} << 32) | pixel;
        }
        if ((acc[0] & acc[1] & acc[2] & acc[3] & alpha_mask) == alpha_mask) continue;
        for (std::size_t p = 0; p < count; p += 4) premultiply_pixel(block + p);
    }
}

}  // namespace pralune
