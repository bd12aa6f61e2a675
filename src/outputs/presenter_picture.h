#pragma once
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "render_engine/page_image.h"

namespace pralune {

// A plain picture of 4 bytes per pixel, R, G, B, A, rows top to bottom without padding.
struct RgbaImage {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The page's pixels as an RgbaImage of max(width, 1) x max(height, 1); "Imagem invalida"
// when the page holds fewer pixels than that (an empty page among them).
std::expected<RgbaImage, std::string> copy_page_image_rgba(const PageImage& page);

// Copies `source` into the canvas (canvas_width x canvas_height R, G, B, A pixels) with
// its top-left pixel at (x, y): R, G and B are copied, alpha set to 255, and pixels past
// the canvas' right or bottom edge are skipped.
void blit_rgba(std::span<std::uint8_t> canvas, std::uint32_t canvas_width, std::uint32_t canvas_height,
               const RgbaImage& source, std::uint32_t x, std::uint32_t y);

// The most threads one presenter picture is made on, the calling thread among them.
inline constexpr unsigned kMostPresenterThreads = 4;

// The threads a presenter picture is made on by default: the processor's logical cores,
// at most kMostPresenterThreads.
unsigned presenter_threads();

// The presenter feed picture of width x height: the current page large on the left, the
// next page (when given) in a narrower column on the right, on opaque black; every output
// pixel has alpha 255. "Imagem invalida" when a page holds too few pixels. The rows are
// made on `threads` threads (the caller and threads started for this picture, joined
// before it returns); the bytes are the same for any count. `reuse` is a buffer the
// picture may be made in (the previous picture's pixels), so that the canvas memory is not
// fresh each time; what it holds does not matter.
std::expected<PageImage, std::string> compose_presenter_feed(std::uint32_t width, std::uint32_t height,
                                                             const PageImage& current, const PageImage* next,
                                                             unsigned threads = presenter_threads(),
                                                             std::vector<std::uint8_t> reuse = {});

}  // namespace pralune
