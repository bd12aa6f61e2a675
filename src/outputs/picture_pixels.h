#pragma once
// Small pixel helpers shared by the feed pictures.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pralune {

inline std::uint32_t load_pixel(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void store_pixel(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// R, G, B, A bytes in, B, G, R, 255 bytes out (little-endian 32-bit values).
inline std::uint32_t rgba_to_bgrx(std::uint32_t v) {
    return ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu) | 0xFF000000u;
}

// The bytes 0, 0, 0, 255.
inline constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

// Converts `count` pixels from R, G, B, A to B, G, R, 255; `in` and `out` may be the same.
inline void rgba_row_to_bgrx(const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) store_pixel(out + i * 4, rgba_to_bgrx(load_pixel(in + i * 4)));
}

// Copies `count` pixels keeping R, G, B and setting alpha to 255; `in` and `out` may be the same.
inline void rgba_row_opaque(const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) store_pixel(out + i * 4, load_pixel(in + i * 4) | 0xFF000000u);
}

inline void fill_pixels(std::uint8_t* out, std::size_t count, std::uint32_t value) {
    for (std::size_t i = 0; i < count; ++i) store_pixel(out + i * 4, value);
}

// width x height pixels of the bytes 0, 0, 0, 255, each byte written once.
inline std::vector<std::uint8_t> opaque_black_pixels(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> row(std::size_t{width} * 4);
    fill_pixels(row.data(), width, kOpaqueBlack);
    std::vector<std::uint8_t> pixels;
    pixels.reserve(row.size() * height);
    for (std::uint32_t y = 0; y < height; ++y) pixels.insert(pixels.end(), row.begin(), row.end());
    return pixels;
}

}  // namespace pralune
