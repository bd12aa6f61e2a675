#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "outputs/rgba_source.h"
#include "outputs/weighted_rows.h"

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
                     std::uint32_t out_height, std::size_t out_stride, PixelOrder order,
                     VectorLevel level = host_vector_level());

// The same resize one output row at a time, so that a caller can place each row where it
// goes while it is still in the cache. Rows are cheapest asked for top to bottom; the
// source must outlive this object. out_width and out_height are at least 1.
class TriangleRows {
public:
    TriangleRows(const RgbaSource& source, std::uint32_t out_width, std::uint32_t out_height, PixelOrder order,
                 VectorLevel level = host_vector_level());
    // A copy shares the resize's fixed tables and has its own working rows, so that copies
    // can make rows on different threads at once.
    TriangleRows(const TriangleRows& other);
    TriangleRows& operator=(const TriangleRows&) = delete;
    ~TriangleRows();
    TriangleRows(TriangleRows&&) noexcept;
    TriangleRows& operator=(TriangleRows&&) noexcept;

    // Writes output row y (out_width pixels of 4 bytes) to `out`.
    void row(std::uint32_t y, std::uint8_t* out);

private:
    struct Layout;
    struct State;
    std::shared_ptr<const Layout> layout_;
    std::unique_ptr<State> state_;
};

}  // namespace pralune
