#pragma once
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "render_engine/page_image.h"

namespace pralune {

// How a source picture is scaled to its fitted size.
enum class ResizeFilter {
    NearestNeighbour,  // the NDI pictures
    Triangle,          // the OMT pictures (bilinear)
};

// Where the fitted picture lies in the feed canvas. Always inside the canvas; width even
// and at least 2, height at least 2.
struct LetterboxRect {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const LetterboxRect&) const = default;
};

// An opaque feed canvas: feed width x height pixels, bytes B, G, R, 255, rows top to bottom.
struct LetterboxedPicture {
    std::vector<std::uint8_t> canvas;
    LetterboxRect rect;
};

// The place of a source of source_width x source_height (each at least 1) fitted and
// centred into a feed of feed_width x feed_height (each at least 2).
LetterboxRect letterbox_rect(std::uint32_t source_width, std::uint32_t source_height,
                             std::uint32_t feed_width, std::uint32_t feed_height);

// Fits an R, G, B, A source (width and height taken as at least 1) into an opaque black
// feed canvas in B, G, R, 255 order. `invalid_text` is returned when the source holds
// too few pixels, or when the feed size is outside 2..kMaxFeedSide. The canvas is built
// in `reuse` when given (an earlier canvas: every byte is rewritten, and one of the same
// size needs no new allocation).
std::expected<LetterboxedPicture, std::string> letterbox_picture(std::span<const std::uint8_t> pixels,
                                                                 std::uint64_t width, std::uint64_t height,
                                                                 std::uint32_t feed_width,
                                                                 std::uint32_t feed_height, ResizeFilter filter,
                                                                 std::string_view invalid_text,
                                                                 std::vector<std::uint8_t> reuse = {});

inline std::expected<LetterboxedPicture, std::string> letterbox_picture(const PageImage& page,
                                                                        std::uint32_t feed_width,
                                                                        std::uint32_t feed_height,
                                                                        ResizeFilter filter,
                                                                        std::string_view invalid_text,
                                                                        std::vector<std::uint8_t> reuse = {}) {
    return letterbox_picture(page.pixels, page.width, page.height, feed_width, feed_height, filter, invalid_text,
                             std::move(reuse));
}

}  // namespace pralune
