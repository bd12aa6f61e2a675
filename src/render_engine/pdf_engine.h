#pragma once
#include <cstdint>
#include <expected>
#include <string>

#include "render_engine/page_image.h"

namespace pralune {

// The page-engine interface. One thread uses an engine at a time; destroying it closes
// the document and releases the library.
class PdfEngine {
public:
    virtual ~PdfEngine() = default;

    // Loads and initialises the PDF library for this engine.
    virtual std::expected<void, std::string> bind() = 0;
    // Closes any open document first; gives the page count.
    virtual std::expected<std::uint64_t, std::string> open_document(const std::string& path) = 0;
    virtual void close_document() = 0;
    // `page` is 0-based; `width` is the pixel width of the result.
    virtual std::expected<SharedPageImage, std::string> render_page(std::uint64_t page, std::uint32_t width) = 0;
    virtual std::expected<std::string, std::string> extract_page_text(std::uint64_t page) = 0;
};

}  // namespace pralune
