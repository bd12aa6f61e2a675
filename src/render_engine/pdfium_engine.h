#pragma once
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "render_engine/page_buffer_pool.h"
#include "render_engine/pdf_engine.h"
#include "render_engine/pdfium_binding.h"

namespace pralune {

// The page engine over PDFium. One document at a time; a page is loaded for each request
// and closed after it. Page indexes and counts are full 64-bit values.
class PdfiumEngine final : public PdfEngine {
public:
    // Binds through the program's own library search.
    PdfiumEngine();
    // Binds through `search` (tests point it at fixtures).
    explicit PdfiumEngine(PdfiumSearch search);
    PdfiumEngine(const PdfiumEngine&) = delete;
    PdfiumEngine& operator=(const PdfiumEngine&) = delete;
    // Closes the document, then ends the library initialisation and unloads the library.
    ~PdfiumEngine() override;

    // Binding an engine that is already bound releases the earlier binding first.
    std::expected<void, std::string> bind() override;
    std::expected<std::uint64_t, std::string> open_document(const std::string& path) override;
    void close_document() override;
    std::expected<SharedPageImage, std::string> render_page(std::uint64_t page, std::uint32_t width) override;
    std::expected<std::string, std::string> extract_page_text(std::uint64_t page) override;

private:
    struct OpenDocument;

    // The loaded page (the caller closes it), or null: no document, `page` not below the
    // page count, or the library cannot load it.
    pdfium::Page load_page(std::uint64_t page) const;

    std::unique_ptr<OpenDocument> document_;
    std::unique_ptr<PdfiumBinding> bindings_;
    PdfiumSearch search_;
    // Buffers of pages let go, for the next pages of the same size.
    std::shared_ptr<PageBufferPool> buffers_ = PageBufferPool::create();
};

}  // namespace pralune
