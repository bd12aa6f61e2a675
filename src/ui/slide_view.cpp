/*
 * Draws the central area: the current slide with its state badges, pen strokes and laser, or a
 * card that invites, reports loading or shows an error. Page images pass from the controller's
 * page_cache into page_pictures as textures, and both makers share page_picture_made to hold the
 * cost to one picture a frame. The flag is only set here, so it must be cleared between frames.
 * current_slide_view asks for the texture and falls back to a spinner; slide_canvas places it,
 * reads the pointer, passes it to apply_canvas_input and paints on top.
 */
#include "ui/slide_view.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "platform_window/opaque_image.h"
#include "render_engine/pdfium_binding.h"
#include "ui/app.h"
#include "ui/playlist_ops.h"
#include "ui/translate.h"
#include "ui/widgets.h"

namespace pralune::ui {

namespace {

constexpr Rgba PEN_RED = rgba(255, 0, 0, 255);
constexpr Rgba LASER_RED = rgba(202, 0, 0, 150);
constexpr Rgba FRAME_STROKE = rgba(45, 58, 63, 255);

// Centres a block of spinner (20 high, from radius 10), item spacing and one text line; the clamps
// to 0 keep it from starting above or left of a small panel. The repaint request keeps the spinner
// turning without input: 33 ms gives about 30 frames a second.
void rendering_placeholder(FrameContext& frame) {
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float text_w = text_size("Rendering...", TextStyle::Normal).x;
    const float block_h = 20 + ImGui::GetStyle().ItemSpacing.y + ImGui::GetTextLineHeight();
    const float top = start.y + std::max(0.0f, (avail.y - block_h) / 2);
    ImGui::SetCursorScreenPos(ImVec2(start.x + std::max(0.0f, (avail.x - 20) / 2), top));
    spinner(10);
    ImGui::SetCursorScreenPos(ImVec2(start.x + std::max(0.0f, (avail.x - text_w) / 2), ImGui::GetCursorScreenPos().y));
    label("Rendering...", TextStyle::Normal);
    frame.port.request_repaint_after(std::chrono::milliseconds(33));
}

void slide_state_overlay(App& app) {
    const Controller& c = app.controller;
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x - 12;
    WrapRow row(right);
    const std::string_view heading = translate(app.preferences.language, "current_slide");
    row.next(text_size(heading, TextStyle::Heading).x);
    label(heading, TextStyle::Heading, LIGHT);
    // current_page counts from 0 and the badge from 1: page 4 of 10 reads SLIDE 5 / 10.
    const std::string slide = fmt::format("SLIDE {} / {}", c.current_page + 1, c.page_count);
    row.next(badge_width(slide));
    badge_with_tooltip(slide, rgba(31, 119, 130, 255));
    const struct {
        bool on;
        std::string_view text;
        Rgba fill;
    } states[] = {{c.screen_black, "BLACK SCREEN", rgba(196, 65, 73, 255)},
                  {c.screen_white, "WHITE SCREEN", rgba(226, 185, 86, 255)},
                  {c.screen_logo, "LOGO SCREEN", rgba(226, 185, 86, 255)}};
    for (const auto& s : states) {
        if (!s.on) continue;
        row.next(badge_width(s.text));
        badge_with_tooltip_str(s.text, s.fill);
    }
}

// Text wrapped at the column, each line centred in it as the card's items are.
void centred_wrapped_label(std::string_view text, TextStyle style, Rgba colour, float column_left, float column_width) {
    ImFont* font = font_for(style, false);
    if (font) ImGui::PushFont(font);
    ImFont* current = ImGui::GetFont();
    // The wrap function takes a scale relative to the font's own size, not a point size: text
    // shown at 18 with a font built at 12 needs 1.5.
    const float scale = ImGui::GetFontSize() / current->FontSize;
    const char* p = text.data();
    const char* const end = p + text.size();
    // Both loops test at the end, so an empty text or a blank line between two line breaks still
    // passes through label once. A line break at the very end of the text adds no further line.
    do {
        const char* paragraph_end = std::find(p, end, '\n');
        do {
            const char* line_end = current->CalcWordWrapPositionA(scale, p, paragraph_end, column_width);
            if (line_end == p && p < paragraph_end) ++line_end;  // a word wider than the column
            const std::string_view line(p, static_cast<std::size_t>(line_end - p));
            const float w = ImGui::CalcTextSize(line.data(), line.data() + line.size()).x;
            ImGui::SetCursorScreenPos(ImVec2(column_left + std::max(0.0f, (column_width - w) / 2), ImGui::GetCursorScreenPos().y));
            label(line, style, colour);
            p = line_end;
            while (p < paragraph_end && (*p == ' ' || *p == '\t')) ++p;
        } while (p < paragraph_end);
        p = paragraph_end < end ? paragraph_end + 1 : end;
    } while (p < end);
    if (font) ImGui::PopFont();
}

}  // namespace

void paint_pen_stroke(ImDrawList* dl, const std::vector<SlidePoint>& points, SlideRect rect, float width) {
    std::vector<ImVec2> screen;
    screen.reserve(points.size());
    for (const auto& p : points) {
        const ScreenPoint s = to_screen(p, rect);
        // Repeated points (a pointer held still) would put notches in the line.
        if (!screen.empty() && screen.back().x == s.x && screen.back().y == s.y) continue;
        screen.emplace_back(s.x, s.y);
    }
    // A stroke whose points all fall on one screen position has a single point left here and draws
    // nothing.
    if (screen.size() < 2) return;
    dl->AddPolyline(screen.data(), static_cast<int>(screen.size()), to_u32(PEN_RED), 0, width);
}

ImVec2 fit_size(float width, float height, ImVec2 available) {
    if (width <= 0 || height <= 0 || available.x <= 0 || available.y <= 0) return ImVec2(0, 0);
    // The smaller ratio wins, so both sides fit: 1600 x 900 into 800 x 600 gives 0.5 and 0.67,
    // hence 800 x 450.
    const float scale = std::min(available.x / width, available.y / height);
    return ImVec2(width * scale, height * scale);
}

float welcome_card_width(float available, bool preferences_open) {
    // With the preferences open the column stays between 220 and 360, and the floor of 220 holds
    // even when less is available. Closed, it has only a ceiling: 1000 gives 520, 150 gives 150.
    return preferences_open ? std::max(std::min(available, 360.0f), 220.0f) : std::min(available, 520.0f);
}

std::string loading_time_text(std::chrono::steady_clock::duration elapsed) {
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - secs);
    const float seconds = static_cast<float>(secs.count()) + static_cast<float>(nanos.count()) / 1e9f;
    return fmt::format("Tempo {:.1f}s", seconds);
}

std::string load_error_hint() {
    // The same system libraries that the bind-failure box names.
    return fmt::format("Verifique as bibliotecas {}, PDFium e permissoes da pasta TEMP.", PDFIUM_RUNTIME_LIBRARIES);
}

std::optional<platform::TextureHandle> page_picture(App& app, platform::FramePort& port, std::uint64_t page,
                                                    PictureView view, PixelSize box) {
    PagePictures& pictures = app.page_pictures;
    // An area without size gets no picture made for it, and the box the view had before is kept.
    if (box.empty()) return pictures.picture(page, view);
    pictures.set_box(view, box);
    // Making waits for a later call when this frame has spent its one picture; the return below
    // then gives whatever the page already has, which may be nothing.
    if (!pictures.has_current(page, view) && !app.page_picture_made) {
        if (SharedPageImage image = app.controller.page_cache.get(page)) {
            app.page_picture_made = true;
            pictures.make(page, view, *image, port);
        }
    }
    return pictures.picture(page, view);
}

bool make_one_page_picture(App& app, platform::FramePort& port) {
    const std::uint64_t current = app.controller.current_page;
    const PagePictures& pictures = app.page_pictures;
    // 0 for the current page, then 1, 3, 5... after it and 2, 4, 6... before it.
    const auto rank = [current](std::uint64_t page) {
        // With page 5 current, 6 gets 1, 4 gets 2, 7 gets 3 and 3 gets 4. The comparison decides
        // which way to subtract, as unsigned page numbers would wrap below 0.
        return page == current ? 0 : page > current ? 2 * (page - current) - 1 : 2 * (current - page);
    };
    std::optional<std::pair<std::uint64_t, PictureView>> chosen;
    std::uint64_t chosen_rank = 0;
    std::size_t waiting = 0;
    for (const std::uint64_t page : app.controller.page_cache.order()) {
        for (std::size_t v = 0; v < PICTURE_VIEW_COUNT; ++v) {
            const auto view = static_cast<PictureView>(v);
            // The next-slide preview shows a page while the one before it is current.
            if (pictures.box(view).empty() || (view == PictureView::DeskNext && page == 0)) continue;
            if (pictures.has_current(page, view)) continue;
            ++waiting;
            // Distance counts first and the view's number breaks ties. A preview ranks by the page
            // before it: with page 5 current, the preview of page 6 shares rank 0 with page 5
            // itself and so goes ahead of page 6's own views.
            const std::uint64_t r = rank(view == PictureView::DeskNext ? page - 1 : page) * PICTURE_VIEW_COUNT + v;
            if (!chosen || r < chosen_rank) {
                chosen = std::pair(page, view);
                chosen_rank = r;
            }
        }
    }
    if (chosen && !app.page_picture_made) {
        if (SharedPageImage image = app.controller.page_cache.get(chosen->first)) {
            app.page_picture_made = true;
            app.page_pictures.make(chosen->first, chosen->second, *image, port);
        }
    }
    // The count includes the chosen picture, so it takes a second one to answer true.
    return waiting > 1;
}

void central_panel(App& app, FrameContext& frame) {
    if (app.controller.loaded) {
        current_slide_view(app, frame);
    } else {
        welcome_card(app, frame);
    }
}

void current_slide_view(App& app, FrameContext& frame) {
    const float avail_w = ImGui::GetContentRegionAvail().x;
    {
        FramedBox heading(BoxStyle{Margins{12, 12, 8, 8}, 7.0f, rgba(18, 25, 30, 255), FRAME_STROKE,
                                   std::max(0.0f, avail_w - 24)});
        slide_state_overlay(app);
        heading.end();
    }
    space(10);
    const std::uint64_t page = app.controller.current_page;
    // Measured after the heading is closed, as its badges may wrap to more lines and take height
    // from the slide. The 20 in each direction are the slide box's margins of 10 per side.
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const ImVec2 inner(std::max(0.0f, avail.x - 20), std::max(0.0f, avail.y - 20));
    auto texture = page_picture(app, frame.port, page, PictureView::DeskCurrent, box_of(inner.x, inner.y));
    if (!texture) {
        rendering_placeholder(frame);
        return;
    }
    FramedBox box(BoxStyle{margins(10, 10), 8.0f, rgba(7, 10, 12, 255), FRAME_STROKE, inner.x});
    slide_canvas(app, *texture, inner, page);
    box.end();
}

SlideRect picture_rect(const platform::GuiTexture& texture, ImVec2 start, ImVec2 available) {
    const PixelSize own{texture.width(), texture.height()};
    ImVec2 size;
    // An 800 x 450 picture in an 800 x 600 area is already what the fit would give, so it keeps
    // its size and lands 75 below the top. A 1600 x 900 one goes through fit_size to the same
    // rectangle, but scaled.
    if (!own.empty() && fitted_pixels(own, box_of(available.x, available.y)) == own) {
        size = ImVec2(float(own.width), float(own.height));
    } else {
        size = fit_size(float(own.width), float(own.height), available);
    }
    // Whole pixels, so that a picture at its own size meets the screen's pixels one to one.
    const float left = std::round(start.x + std::max(0.0f, (available.x - size.x) / 2));
    const float top = std::round(start.y + std::max(0.0f, (available.y - size.y) / 2));
    return SlideRect{left, top, size.x, size.y};
}

void slide_image(const platform::GuiTexture& texture, ImVec2 size) {
    platform::opaque_image(texture, size, size.x >= float(texture.width()) && size.y >= float(texture.height()));
}

void slide_canvas(App& app, const platform::TextureHandle& texture, ImVec2 available, std::uint64_t page) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const SlideRect rect = picture_rect(*texture, start, available);
    const ImVec2 pos(rect.left, rect.top);
    const ImVec2 size(rect.width, rect.height);
    ImGui::SetCursorScreenPos(pos);
    CanvasPointer pointer;
    // ImGui asserts that an InvisibleButton has a size, so an empty picture skips both drawing and
    // sensing and leaves pointer empty.
    if (size.x > 0 && size.y > 0) {
        slide_image(*texture, size);
        ImGui::SetCursorScreenPos(pos);
        const bool pen = app.preferences.pen_enabled;
        // With the pen off the slide only senses hovering.
        if (pen) {
            ImGui::InvisibleButton("slide_canvas", size);
            pointer.dragging = ImGui::IsItemActive();
            pointer.drag_released = ImGui::IsItemDeactivated();
        } else {
            ImGui::Dummy(size);
        }
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        const bool mouse_known = ImGui::IsMousePosValid(&mouse);
        if (pointer.dragging && mouse_known) pointer.drag_position = ScreenPoint{mouse.x, mouse.y};
        // The test refers to the last item, so nothing may be submitted between the button or
        // Dummy and here. The flag lets hovering count even while some other item is held active.
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) && mouse_known) {
            pointer.hover_position = ScreenPoint{mouse.x, mouse.y};
        }
    }
    // Runs even with an empty pointer, and before the painting, so that a stroke it extends shows
    // in the same frame.
    apply_canvas_input(app.controller, app.pen_drag, page, rect, pointer, app.preferences.pen_enabled,
                       app.preferences.laser_enabled);

    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Strokes and the laser dot, 5 in radius, could otherwise spill over the picture's edge; push
    // and pop must stay paired.
    dl->PushClipRect(pos, ImVec2(pos.x + size.x, pos.y + size.y), true);
    if (app.controller.laser && pointer.hover_position) {
        dl->AddCircleFilled(ImVec2(pointer.hover_position->x, pointer.hover_position->y), 5.0f, to_u32(LASER_RED));
    }
    if (auto found = app.controller.strokes.find(page); found != app.controller.strokes.end()) {
        for (const auto& stroke : found->second) {
            if (stroke.points.size() >= 2) paint_pen_stroke(dl, stroke.points, rect, 3.0f);
        }
    }
    if (!app.controller.current_stroke.empty()) paint_pen_stroke(dl, app.controller.current_stroke, rect, 3.0f);
    dl->PopClipRect();
    // Claims the whole area in the layout, not just the picture, so the box around it keeps its
    // size whatever the page's proportions.
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(available);
}

void welcome_card(App& app, FrameContext& frame) {
    const Controller& c = app.controller;
    const ImVec2 area_start = ImGui::GetCursorScreenPos();
    const ImVec2 area = ImGui::GetContentRegionAvail();
    const Margins inner{28, 28, 24, 24};
    const float column = welcome_card_width(std::max(0.0f, area.x - inner.left - inner.right), app.preferences.preferences_open);
    // Centred both ways; the card's height is known from the frame before.
    float& remembered_height = app.panel_memory.sizes["welcome_card_height"];
    const ImVec2 card_size(column + inner.left + inner.right, remembered_height);
    centre_in(area_start, area, card_size);
    FramedBox card(BoxStyle{inner, 8.0f, rgba(18, 25, 30, 255), rgba(31, 196, 181, 90), column});
    const float left = ImGui::GetCursorScreenPos().x;
    ImGui::PushTextWrapPos(left + column);
    // An error text wins over a path, so a failed load shows the error and not the spinner;
    // without either, the card offers to open a file.
    if (c.status) {
        centred_label("Erro ao carregar PDF", TextStyle::Heading, LIGHT, left, column);
        if (c.current_path && !c.current_path->empty()) {
            centred_wrapped_label(fmt::format("Arquivo: {}", *c.current_path), TextStyle::Small, MUTED, left, column);
        }
        space(10);
        centred_wrapped_label(*c.status, TextStyle::Normal, rgba(196, 65, 73, 255), left, column);
        space(10);
        centred_wrapped_label(load_error_hint(), TextStyle::Small, MUTED, left, column);
    } else if (c.current_path) {
        if (!c.current_path->empty()) {
            centred_label("Carregando PDF", TextStyle::Heading, LIGHT, left, column);
            centred_label(display_file_name(*c.current_path), TextStyle::Normal, rgba(31, 196, 181, 255), left, column);
            space(14);
            ImGui::SetCursorScreenPos(ImVec2(left + std::max(0.0f, (column - 20) / 2), ImGui::GetCursorScreenPos().y));
            spinner(10);
            frame.port.request_repaint_after(std::chrono::milliseconds(33));
            if (c.load_started) {
                space(10);
                centred_label(loading_time_text(frame.now - *c.load_started), TextStyle::Small, MUTED, left, column);
            }
        }
    } else {
        centred_label("Pronto para apresentar", TextStyle::Heading, LIGHT, left, column);
        space(8);
        centred_label("Carregue um PDF para iniciar a sessao.", TextStyle::Normal, MUTED, left, column);
        space(16);
        const float button_w = text_size("Abrir PDF", TextStyle::Normal, true).x + 32;
        ImGui::SetCursorScreenPos(ImVec2(left + std::max(0.0f, (column - button_w) / 2), ImGui::GetCursorScreenPos().y));
        if (framed_button("Abrir PDF", rgba(31, 119, 130, 255), ImVec2(button_w, 30), true, rgba(255, 255, 255, 255)).clicked) {
            pick_pdf_and_load(app);
        }
    }
    ImGui::PopTextWrapPos();
    card.end();
    // Must follow card.end directly: it reads the size of the last item, which is the card.
    remembered_height = ImGui::GetItemRectSize().y;
}

}  // namespace pralune::ui
