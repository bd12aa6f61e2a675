#pragma once
// The right-hand panel while a document is open: what the audience does not see, i.e. the
// next slide, the position in the deck and the current slide's video.
#include <cstdint>
#include <optional>
#include <string>

#include "controller/controller.h"
#include "ui/frame_context.h"
#include "ui/layout.h"

namespace pralune::ui {

struct App;

// The frame of each of the desk's three blocks.
BoxStyle desk_block_style(float content_width);

void presenter_desk(App& app, FrameContext& frame);
// The desk's heading and blocks, top to bottom.
void desk_content(App& app, FrameContext& frame);
// The next page in a 16:9 box (a spinner there while it renders), or the end of the deck
// with the button that loads the next playlist entry. `width` is the content width.
void next_slide_block(App& app, FrameContext& frame, float width);
void presenter_progress_block(float fraction, std::uint64_t current_page, std::uint64_t page_count, float width);

// What the next-slide block shows: the next page, or the end of the deck and, when a later
// playlist entry follows the live one, the entry its button loads.
struct NextSlide {
    std::optional<std::uint64_t> page;
    std::optional<std::uint64_t> next_entry;
};
NextSlide next_slide(const Controller& controller);

// (current page + 1) / page count, 0 for a deck without pages.
float progress_fraction(std::uint64_t current_page, std::uint64_t page_count);
// "Slide {} de {}" with the current page counted from 1.
std::string progress_text(std::uint64_t current_page, std::uint64_t page_count);
// Height of the next-slide box for its width.
float next_slide_box_height(float width);

}  // namespace pralune::ui
