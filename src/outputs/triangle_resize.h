#pragma once
#include <cstddef>
#include <cstdint>

#include "outputs/rgba_source.h"

namespace pralune {

// Resizes a 4-channel picture with the triangle (tent) filter, all four channels alike,
// into `out` (out_width x out_height pixels, rows out_stride bytes apart). A reduction
// averages every source pixel that one output pixel covers.
void resize_triangle(const RgbaSource& source, std::uint8_t* out, std::uint32_t out_width,
                     std::uint32_t out_height, std::size_t out_stride);

}  // namespace pralune
