#pragma once
#include <cstddef>
#include <cstdint>

#include "outputs/rgba_source.h"

namespace pralune {

// The byte order of resized pixels; alpha is always written 255.
enum class PixelOrder {
    Bgrx,       // B, G, R, 255: feed canvases
    RgbOpaque,  // R, G, B, 255
};

// Resizes an R, G, B, A picture with the triangle (tent) filter into `out` (out_width x
// out_height pixels, rows out_stride bytes apart) in the given order. A reduction
// averages every source pixel that one output pixel covers.
void resize_triangle(const RgbaSource& source, std::uint8_t* out, std::uint32_t out_width,
                     std::uint32_t out_height, std::size_t out_stride, PixelOrder order);

}  // namespace pralune
