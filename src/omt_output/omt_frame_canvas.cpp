/*
 * Turns a rendered page into an OMT frame, and later that frame into a canvas of the feed's size.
 * The overlay is burnt in at page size, so it is scaled together with the picture. Both steps take
 * a buffer from the caller and build their result in it, which saves allocations from one picture
 * to the next.
 */
#include "omt_output/omt_frame_canvas.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "outputs/letterbox.h"
#include "outputs/pen_overlay.h"

namespace pralune {
namespace {

// A view, not a copy: it holds only while the vector is neither resized nor destroyed.
std::span<const std::uint8_t> bytes_of(const std::vector<std::uint32_t>& pixels) {
    return {reinterpret_cast<const std::uint8_t*>(pixels.data()), pixels.size() * 4};
}

}  // namespace

OmtFrame omt_frame_from_page(const PageImage& image, std::span<const PenStroke> strokes,
                             std::optional<SlidePoint> laser, std::vector<std::uint32_t> reuse) {
    OmtFrame frame;
    frame.width = image.width;
    frame.height = image.height;
    frame.pixels = std::move(reuse);
    // Every pixel is copied over below; only a buffer that grows gets new (zeroed) memory.
    frame.pixels.resize(image.pixels.size() / 4);
    // An empty vector may give a null pointer, which memcpy must not receive even for zero bytes.
    if (!frame.pixels.empty()) std::memcpy(frame.pixels.data(), image.pixels.data(), frame.pixels.size() * 4);

    constexpr std::uint64_t u32_max = std::numeric_limits<std::uint32_t>::max();
    // Checked before the casts, which would otherwise wrap: a width of 4294967297 would become 1.
    if (image.width > u32_max || image.height > u32_max) return frame;  // never valid; the worker refuses it
    const auto width = static_cast<std::uint32_t>(image.width);
    const auto height = static_cast<std::uint32_t>(image.height);
    // A zero side becomes 1 so that the rectangle is not empty; the size passed beside it stays 0.
    const LetterboxRect whole{0, 0, std::max<std::uint32_t>(width, 1), std::max<std::uint32_t>(height, 1)};
    std::span<std::uint8_t> buffer(reinterpret_cast<std::uint8_t*>(frame.pixels.data()), frame.pixels.size() * 4);
    burn_pen_overlay(buffer, width, height, whole, strokes, laser, SegmentStepping::IntegerEnds, kOmtOverlayColour);
    return frame;
}

std::expected<void, std::string> omt_frame_canvas(const OmtFrame& frame, std::uint32_t width, std::uint32_t height,
                                                  std::vector<std::uint8_t>& canvas) {
    // The canvas is moved out here and put back only on success, so after an error the caller
    // cannot count on its earlier contents.
    auto fitted = letterbox_picture(bytes_of(frame.pixels), frame.width, frame.height, width, height,
                                    ResizeFilter::Triangle, "OMT: frame inválido", std::move(canvas));
    if (!fitted) return std::unexpected(fitted.error());
    canvas = std::move(fitted->canvas);
    return {};
}

}  // namespace pralune
