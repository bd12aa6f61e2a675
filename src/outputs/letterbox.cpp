/*
 * Fits an R, G, B, A picture into a black feed canvas. letterbox_picture checks the source and the
 * feed size, gets the picture's place from letterbox_rect, sizes the canvas, blackens what lies
 * outside that place and then writes the picture: by a plain row conversion when the sizes match,
 * by the chosen filter otherwise. The bars and the picture together cover the whole canvas, so old
 * bytes in a reused buffer need no clearing.
 */
#include "outputs/letterbox.h"

#include <algorithm>
#include <cmath>

#include "outputs/feed_format.h"
#include "outputs/picture_pixels.h"
#include "outputs/rgba_source.h"
#include "outputs/triangle_resize.h"

namespace pralune {
namespace {

// Rounds to the nearest integer, halves away from zero, never below `at_least`.
std::uint32_t round_at_least(float value, std::uint32_t at_least) {
    const float r = std::round(value);
    // The negated test also sends NaN to `at_least`. 4294967296 is 2^32, the first float past the
    // 32-bit range, where the cast would be undefined.
    if (!(r >= static_cast<float>(at_least))) return at_least;
    if (r >= 4294967296.0f) return UINT32_MAX;
    return static_cast<std::uint32_t>(r);
}

// Source index for destination index d: floor((d + 0.5) * source / destination), limited
// to the last source index. Exact integers: 32-bit floats land one pixel off on wide feeds.
std::uint32_t nearest_index(std::uint32_t d, std::uint32_t source, std::uint32_t destination) {
    // Doubling both sides of the fraction keeps the half exact. With 10 source and 4 destination
    // pixels, d = 0, 1, 2, 3 gives 10/8, 30/8, 50/8, 70/8, so 1, 3, 6, 8. Neither size may be 0:
    // `source - 1` would wrap, and `destination` divides.
    const std::uint64_t at = (2 * std::uint64_t{d} + 1) * source / (2 * std::uint64_t{destination});
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(at, source - 1));
}

void resize_nearest_to_bgrx(const RgbaSource& source, std::uint8_t* out, std::uint32_t out_width,
                            std::uint32_t out_height, std::size_t out_stride) {
    std::vector<std::uint32_t> columns(out_width);
    // The columns are the same for each row, so the divisions are done once here and not per
    // pixel.
    for (std::uint32_t i = 0; i < out_width; ++i) columns[i] = nearest_index(i, source.width, out_width);
    const std::size_t in_stride = std::size_t{source.width} * 4;
    for (std::uint32_t j = 0; j < out_height; ++j) {
        const std::uint8_t* in_row = source.pixels + nearest_index(j, source.height, out_height) * in_stride;
        if (j + 1 < out_height) {
            // Rows are taken with gaps, which the hardware prefetch does not follow.
            const std::uint8_t* next = source.pixels + nearest_index(j + 1, source.height, out_height) * in_stride;
            for (std::size_t b = 0; b < in_stride; b += 64) __builtin_prefetch(next + b);
        }
        std::uint8_t* out_row = out + j * out_stride;
        for (std::uint32_t i = 0; i < out_width; ++i) {
            store_pixel(out_row + std::size_t{i} * 4, rgba_to_bgrx(load_pixel(in_row + std::size_t{columns[i]} * 4)));
        }
    }
}

// Paints everything of the canvas outside `rect` opaque black.
void paint_bars(std::uint8_t* canvas, std::uint32_t width, std::uint32_t height, const LetterboxRect& rect) {
    const std::size_t stride = std::size_t{width} * 4;
    fill_pixels(canvas, std::size_t{rect.y} * width, kOpaqueBlack);
    for (std::uint32_t j = rect.y; j < rect.y + rect.height; ++j) {
        std::uint8_t* row = canvas + j * stride;
        fill_pixels(row, rect.x, kOpaqueBlack);
        fill_pixels(row + std::size_t{rect.x + rect.width} * 4, width - rect.x - rect.width, kOpaqueBlack);
    }
    const std::uint32_t below = rect.y + rect.height;
    fill_pixels(canvas + below * stride, std::size_t{height - below} * width, kOpaqueBlack);
}

}  // namespace

// The smaller of the two side ratios is the scale, so the picture fits both ways. 1024 x 768 into
// 1920 x 1080 takes min(1.875, 1.40625) and gives 1440 x 1080 at x = 240, y = 0. An odd spare
// pixel goes to the right or the bottom, since the halves round down.
LetterboxRect letterbox_rect(std::uint32_t source_width, std::uint32_t source_height, std::uint32_t feed_width,
                             std::uint32_t feed_height) {
    const float w = static_cast<float>(std::max<std::uint32_t>(source_width, 1));
    const float h = static_cast<float>(std::max<std::uint32_t>(source_height, 1));
    const float scale = std::min(static_cast<float>(feed_width) / w, static_cast<float>(feed_height) / h);
    // The products can land a hair above the feed side; the rectangle never leaves the canvas.
    const std::uint32_t fitted_width = std::min(round_at_least(w * scale, 2) & ~std::uint32_t{1}, feed_width & ~std::uint32_t{1});
    const std::uint32_t fitted_height = std::min(round_at_least(scale * h, 2), feed_height);
    return LetterboxRect{(feed_width - fitted_width) / 2, (feed_height - fitted_height) / 2, fitted_width,
                         fitted_height};
}

std::expected<LetterboxedPicture, std::string> letterbox_picture(std::span<const std::uint8_t> pixels,
                                                                 std::uint64_t width, std::uint64_t height,
                                                                 std::uint32_t feed_width,
                                                                 std::uint32_t feed_height, ResizeFilter filter,
                                                                 std::string_view invalid_text,
                                                                 std::vector<std::uint8_t> reuse) {
    const auto source = checked_rgba_source(pixels, width, height);
    // Refused before the canvas is sized, so the feed limits bound the allocation. `reuse` is not
    // handed back on failure.
    if (!source || feed_width < 2 || feed_height < 2 || feed_width > kMaxFeedSide || feed_height > kMaxFeedSide) {
        return std::unexpected(std::string(invalid_text));
    }
    LetterboxedPicture picture;
    picture.canvas = std::move(reuse);
    picture.rect = letterbox_rect(source->width, source->height, feed_width, feed_height);
    const LetterboxRect& rect = picture.rect;
    const std::size_t stride = std::size_t{feed_width} * 4;
    picture.canvas.resize(stride * feed_height);
    // Taken after the resize, which may move the buffer.
    std::uint8_t* canvas = picture.canvas.data();
    paint_bars(canvas, feed_width, feed_height, rect);

    std::uint8_t* target = canvas + rect.y * stride + std::size_t{rect.x} * 4;
    // Equal sizes skip the filter. An odd source width does not get here, as fitted widths are
    // even: 1919 x 1080 in a 1920 x 1080 feed becomes 1918 x 1080 and is resized.
    if (rect.width == source->width && rect.height == source->height) {
        const std::size_t in_stride = std::size_t{source->width} * 4;
        for (std::uint32_t j = 0; j < rect.height; ++j) {
            rgba_row_to_bgrx(source->pixels + j * in_stride, target + j * stride, rect.width);
        }
    } else if (filter == ResizeFilter::NearestNeighbour) {
        resize_nearest_to_bgrx(*source, target, rect.width, rect.height, stride);
    } else {
        resize_triangle(*source, target, rect.width, rect.height, stride, PixelOrder::Bgrx);
    }
    return picture;
}

}  // namespace pralune
