#include "render_engine/first_page_png.h"

#include <algorithm>
#include <limits>
#include <span>
#include <string_view>

#include "platform/png_codec.h"
#include "platform/whole_file.h"
#include "render_engine/pdfium_engine.h"

namespace pralune {

std::expected<void, std::string> render_first_page_png(const std::string& pdf_path, std::uint64_t width,
                                                       const std::string& png_path) {
    PdfiumEngine engine;  // released on every path out, after the file is written
    if (auto bound = engine.bind(); !bound) return std::unexpected(bound.error());
    if (auto opened = engine.open_document(pdf_path); !opened) return std::unexpected(opened.error());

    const auto clamped = static_cast<std::uint32_t>(std::clamp(width, FIRST_PAGE_MIN_WIDTH, FIRST_PAGE_MAX_WIDTH));
    const auto rendered = engine.render_page(0, clamped);
    if (!rendered) return std::unexpected(rendered.error());
    engine.close_document();

    const PageImage& image = **rendered;
    if (image.height > std::numeric_limits<std::uint32_t>::max()) {
        return std::unexpected(std::string("PNG encode: image too large"));
    }
    // The page's pixels are opaque, so their premultiplied bytes are the straight RGBA a PNG holds.
    // The file is read back at once by the program that asked for it: encoded for speed.
    const auto png = platform::encode_png_rgba(std::span<const std::uint8_t>(image.pixels),
                                               static_cast<std::uint32_t>(image.width),
                                               static_cast<std::uint32_t>(image.height), platform::PngEffort::Fast);
    if (!png) return std::unexpected("PNG encode: " + png.error());

    const std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
    if (auto written = platform::write_whole_file(png_path, bytes); !written) {
        return std::unexpected("PNG write: " + written.error());
    }
    return {};
}

}  // namespace pralune
