#pragma once
#include <cstddef>
#include <cstdint>

#include "outputs/rgba_source.h"
#include "outputs/weighted_rows.h"

namespace pralune {

// Resizes an opaque R, G, B, A picture with the Lanczos filter of three lobes into `out`
// (out_width x out_height pixels of R, G, B, 255, rows out_stride bytes apart). For a page
// shrunk to the size it is shown at: it keeps text as sharp as a render at that size, where
// the triangle filter's wider tent (resize_triangle) leaves it visibly soft. out_width and
// out_height are at least 1. `threads` threads, the calling one among them, share the rows;
// every count and every vector level (at most the host's) gives the same bytes.
void resize_lanczos3(const RgbaSource& source, std::uint8_t* out, std::uint32_t out_width, std::uint32_t out_height,
                     std::size_t out_stride, unsigned threads = 1, VectorLevel level = host_vector_level());

}  // namespace pralune
