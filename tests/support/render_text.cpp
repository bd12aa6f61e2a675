/*
 * Turns a render command or result into one short line of text by visiting its variant. Numbers
 * carry a letter before them: g the generation, p the page, w the width, n the page count.
 * Commands and results are worded differently ("Close g1", "Closed g1"), so a failed comparison
 * shows which side spoke.
 */
#include "render_text.h"

#include <variant>

namespace pralune::test {
namespace {

std::string n(std::uint64_t value) { return std::to_string(value); }

struct Describe {
    std::string operator()(const render_command::OpenDocument& c) const { return "Open " + c.path + " g" + n(c.generation); }
    std::string operator()(const render_command::CloseDocument& c) const { return "Close g" + n(c.generation); }
    std::string operator()(const render_command::RenderPage& c) const {
        return "Render g" + n(c.generation) + " p" + n(c.page) + " w" + n(c.width);
    }
    std::string operator()(const render_command::ExtractText& c) const {
        return "Text g" + n(c.generation) + " p" + n(c.page);
    }
    std::string operator()(const render_result::DocumentOpened& r) const {
        return "Opened g" + n(r.generation) + " n" + n(r.page_count);
    }
    std::string operator()(const render_result::PageRendered& r) const {
        std::string text = "Rendered g" + n(r.generation) + " p" + n(r.page) + " w" + n(r.width);
        // The picture's own size follows only when there is an image: "Rendered g1 p0 w800
        // 800x450", else "Rendered g1 p0 w800".
        if (r.image) text += " " + n(r.image->width) + "x" + n(r.image->height);
        return text;
    }
    std::string operator()(const render_result::PageText& r) const {
        return "PageText g" + n(r.generation) + " p" + n(r.page) + " '" + r.text + "'";
    }
    std::string operator()(const render_result::DocumentClosed& r) const { return "Closed g" + n(r.generation); }
    // A failure without a generation ends in "g-", distinct from generation 0, "g0".
    std::string operator()(const render_result::Failed& r) const {
        return "Failed '" + r.message + "' g" + (r.generation ? n(*r.generation) : "-");
    }
};

}  // namespace

// Compiles only while Describe accepts every alternative of both variants.
std::string describe(const RenderCommand& command) { return std::visit(Describe{}, command); }
std::string describe(const RenderResult& result) { return std::visit(Describe{}, result); }

}  // namespace pralune::test
