#pragma once
// The first page of a PDF as a PNG file: the thumbnail helper protocol of the program.
#include <cstdint>
#include <expected>
#include <string>

namespace pralune {

// Smallest and largest width of a first-page render; other widths are clamped into this range.
inline constexpr std::uint64_t FIRST_PAGE_MIN_WIDTH = 64;
inline constexpr std::uint64_t FIRST_PAGE_MAX_WIDTH = 8192;

// Renders page 0 of `pdf_path` at `width` (clamped to 64..8192) with a new PdfiumEngine
// bound on this thread and writes it as 8-bit RGBA PNG to `png_path`.
std::expected<void, std::string> render_first_page_png(const std::string& pdf_path, std::uint64_t width,
                                                       const std::string& png_path);

}  // namespace pralune
