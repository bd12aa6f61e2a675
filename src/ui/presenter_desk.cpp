/*
 * Draws the presenter's panel as a scrolling column of three framed blocks: next slide, progress
 * and slide media. Small functions that only read their arguments decide what to show (next_slide,
 * progress_fraction, progress_text), and the block functions turn the results into widgets in each
 * frame. The next-slide block also acts on the program: its button loads a playlist entry, and it
 * asks for repaints while a page picture is pending.
 */
#include "ui/presenter_desk.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <fmt/format.h>

#include "ui/app.h"
#include "ui/audience_window.h"
#include "ui/playlist_ops.h"
#include "ui/slide_media.h"
#include "ui/slide_view.h"

namespace pralune::ui {

namespace {

constexpr float BLOCK_MARGIN = 12;
constexpr float SPINNER_RADIUS = 10;

}  // namespace

BoxStyle desk_block_style(float content_width) {
    return BoxStyle{margins(BLOCK_MARGIN, BLOCK_MARGIN), 7.0f, rgba(20, 28, 33, 255), rgba(45, 58, 63, 255),
                    content_width};
}

float progress_fraction(std::uint64_t current_page, std::uint64_t page_count) {
    if (page_count == 0) return 0.0f;
    // Pages count from 0: page 0 of 4 gives 0.25 and page 3 gives 1.0.
    return static_cast<float>(current_page + 1) / static_cast<float>(page_count);
}

NextSlide next_slide(const Controller& c) {
    NextSlide shown;
    // Adding 1 to the page, rather than taking it from page_count, keeps the unsigned numbers from
    // wrapping for a deck without pages. The playlist matters only when no page follows: page 4 of
    // 5 in entry 0 of 3 gives next_entry 1.
    if (c.current_page + 1 < c.page_count) {
        shown.page = c.current_page + 1;
    } else if (c.current_index && *c.current_index + 1 < c.playlist.size()) {
        shown.next_entry = *c.current_index + 1;
    }
    return shown;
}

std::string progress_text(std::uint64_t current_page, std::uint64_t page_count) {
    return fmt::format("Slide {} de {}", current_page + 1, page_count);
}

float next_slide_box_height(float width) { return 0.5625f * width; }

void presenter_desk(App& app, FrameContext& frame) {
    // A long video path with a long error can pass the panel's height on a small window:
    // the desk then scrolls rather than cut its last lines off.
    ImGui::BeginChild("desk_content", ImGui::GetContentRegionAvail(), false);
    desk_content(app, frame);
    ImGui::EndChild();
}

void desk_content(App& app, FrameContext& frame) {
    const Controller& c = app.controller;
    label("Mesa do apresentador", TextStyle::Heading, LIGHT);
    label("Preview, progresso e midia do slide.", TextStyle::Small, MUTED);
    // desk_block_style takes the content width, so both side margins come off first: 324 points of
    // room give 300.
    const float width = std::max(0.0f, ImGui::GetContentRegionAvail().x - 2 * BLOCK_MARGIN);
    space(12);
    {
        FramedBox block(desk_block_style(width));
        next_slide_block(app, frame, width);
    }
    space(12);
    {
        FramedBox block(desk_block_style(width));
        presenter_progress_block(progress_fraction(c.current_page, c.page_count), c.current_page, c.page_count, width);
    }
    space(12);
    {
        FramedBox block(desk_block_style(width));
        slide_media_block(app, width);
    }
}

void next_slide_block(App& app, FrameContext& frame, float width) {
    label("Proximo slide", TextStyle::Normal, LIGHT);
    space(8);
    const NextSlide shown = next_slide(app.controller);
    if (shown.page) {
        // The box keeps its size whether the page is there yet or not, so nothing below moves.
        const ImVec2 box(width, next_slide_box_height(width));
        const ImVec2 start = ImGui::GetCursorScreenPos();
        if (auto texture = page_picture(app, frame.port, *shown.page, PictureView::DeskNext, box_of(box.x, box.y))) {
            audience_slide_image(*texture, box);
        } else {
            // Centres the spinner: in a 320 by 180 box it starts 150 to the right and 80 down.
            ImGui::SetCursorScreenPos(ImVec2(start.x + std::max(0.0f, box.x / 2 - SPINNER_RADIUS),
                                             start.y + std::max(0.0f, box.y / 2 - SPINNER_RADIUS)));
            spinner(SPINNER_RADIUS);
            // Asks for another frame in about 33 ms, so the spinner keeps turning and the finished
            // picture appears without any input.
            frame.port.request_repaint_after(std::chrono::milliseconds(33));
        }
        // Drawing has moved the cursor by now. Going back to the start and reserving the box gives
        // both branches the same layout.
        ImGui::SetCursorScreenPos(start);
        ImGui::Dummy(box);
        return;
    }
    label("Fim da apresentacao", TextStyle::Normal, MUTED);
    if (shown.next_entry) {
        space(10);
        push_colour(ImGuiCol_Text, LIGHT);
        const bool clicked = ImGui::Button("Carregar proximo PDF");
        ImGui::PopStyleColor();
        if (clicked) load_playlist_entry(app, *shown.next_entry);
    }
}

void presenter_progress_block(float fraction, std::uint64_t current_page, std::uint64_t page_count, float width) {
    label("Progresso", TextStyle::Normal, LIGHT);
    space(8);
    ImGui::ProgressBar(fraction, ImVec2(width, 0), progress_text(current_page, page_count).c_str());
}

}  // namespace pralune::ui
