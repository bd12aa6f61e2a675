#include "outputs/triangle_resize.h"

#include <climits>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>

namespace pralune {

bool resize_triangle(const RgbaSource& source, std::uint8_t* out, std::uint32_t out_width,
                     std::uint32_t out_height, std::size_t out_stride) {
    const std::uint64_t in_stride = std::uint64_t{source.width} * 4;
    if (in_stride > INT_MAX || out_stride > INT_MAX || out_width > INT_MAX / 4 || out_height > INT_MAX ||
        source.height > INT_MAX) {
        return false;
    }
    return stbir_resize_uint8_generic(source.pixels, static_cast<int>(source.width), static_cast<int>(source.height),
                                      static_cast<int>(in_stride), out, static_cast<int>(out_width),
                                      static_cast<int>(out_height), static_cast<int>(out_stride), 4,
                                      STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE,
                                      STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}

}  // namespace pralune
