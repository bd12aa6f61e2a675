#pragma once
#include "render_engine/pdfium_engine.h"

namespace pralune {

// The engine the render worker creates when the GPU flag is set. It behaves exactly like
// PdfiumEngine: every operation is PdfiumEngine's.
class GpuPdfiumEngine final : public PdfEngine {
public:
    GpuPdfiumEngine() = default;
    explicit GpuPdfiumEngine(PdfiumSearch search) : engine_(std::move(search)) {}

    std::expected<void, std::string> bind() override { return engine_.bind(); }
    std::expected<std::uint64_t, std::string> open_document(const std::string& path) override {
        return engine_.open_document(path);
    }
    void close_document() override { engine_.close_document(); }
    std::expected<SharedPageImage, std::string> render_page(std::uint64_t page, std::uint32_t width) override {
        return engine_.render_page(page, width);
    }
    std::expected<std::string, std::string> extract_page_text(std::uint64_t page) override {
        return engine_.extract_page_text(page);
    }

private:
    PdfiumEngine engine_;
};

}  // namespace pralune
