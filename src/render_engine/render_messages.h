#pragma once
// The messages between the document controller (UI thread) and the render worker thread.
// Every command carries the controller's generation and every answer repeats it; the
// worker never interprets generations.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "render_engine/page_image.h"

namespace pralune {

namespace render_command {
struct OpenDocument {
    std::string path;
    std::uint64_t generation = 0;
};
struct CloseDocument {
    std::uint64_t generation = 0;
};
struct RenderPage {
    std::uint64_t generation = 0;
    std::uint64_t page = 0;   // 0-based
    std::uint64_t width = 0;  // pixels; the engine gets its low 32 bits
};
struct ExtractText {
    std::uint64_t generation = 0;
    std::uint64_t page = 0;  // 0-based
};
}  // namespace render_command

using RenderCommand = std::variant<render_command::OpenDocument, render_command::CloseDocument,
                                   render_command::RenderPage, render_command::ExtractText>;

namespace render_result {
struct DocumentOpened {
    std::uint64_t generation = 0;
    std::uint64_t page_count = 0;
};
struct PageRendered {
    std::uint64_t generation = 0;
    std::uint64_t page = 0;
    std::uint64_t width = 0;  // the command's width, unchanged
    SharedPageImage image;
};
struct PageText {
    std::uint64_t generation = 0;
    std::uint64_t page = 0;
    std::string text;  // may be empty
};
struct DocumentClosed {
    std::uint64_t generation = 0;
};
// A failed command (with its generation), or the failed binding at start (no generation).
struct Failed {
    std::string message;
    std::optional<std::uint64_t> generation;
};
}  // namespace render_result

using RenderResult = std::variant<render_result::DocumentOpened, render_result::PageRendered,
                                  render_result::PageText, render_result::DocumentClosed,
                                  render_result::Failed>;

}  // namespace pralune
