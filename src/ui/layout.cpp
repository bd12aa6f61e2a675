/*
 * Divides a window area into panels and offers the boxes, rows and text helpers used inside them.
 * PanelLayout keeps the rectangle still free: each side panel cuts a strip from it, and the
 * central panel takes the rest, so it has to come last. Panel sizes live in PanelMemory under the
 * panel's id, and a content height or an edge drag measured in one frame takes effect in the next.
 * Boxes and rows work on the toolkit's cursor and last item, which makes the order of calls part
 * of their use.
 */
#include "ui/layout.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace pralune::ui {

namespace {

constexpr ImGuiWindowFlags PANEL_FLAGS = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                         ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                         ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;

constexpr float HANDLE = 6.0f;  // grab width of a resizable edge
constexpr float MEASURE_OFFSET = 8192.0f;  // how far left of the screen panels are measured

// Runs `content` in a borderless GUI window covering `rect`, with the panel's margins and
// fill. Gives the content's height (margins included).
float panel_window(const std::string& id, ImVec2 min, ImVec2 max, const PanelStyle& style,
                   const std::function<void()>& content, std::optional<Side> separator = std::nullopt,
                   ImGuiWindowFlags extra_flags = 0) {
    const ImGuiStyle& base = ImGui::GetStyle();
    const Margins inner = style.inner.value_or(Margins{base.WindowPadding.x, base.WindowPadding.x,
                                                       base.WindowPadding.y, base.WindowPadding.y});
    ImGui::SetNextWindowPos(min);
    // At least 1 each way, because the toolkit takes a size of 0 as a request to fit the window to
    // its content.
    ImGui::SetNextWindowSize(ImVec2(std::max(1.0f, max.x - min.x), std::max(1.0f, max.y - min.y)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(inner.left, inner.top));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    // The toolkit's minimum window size (32) would make a thin strip overlap the next panel.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    // Counted so that exactly the colours pushed are popped below.
    int colours = 0;
    if (style.fill) {
        push_colour(ImGuiCol_WindowBg, *style.fill);
        ++colours;
    }
    ImGui::Begin(id.c_str(), nullptr, PANEL_FLAGS | extra_flags);
    // The toolkit keeps one padding for the top and bottom; a different bottom margin ends
    // the content region (what a filling child takes) that much higher or lower.
    if (inner.bottom != inner.top) {
        ImGuiWindow* window = ImGui::GetCurrentWindow();
        // With a top margin of 10 and a bottom margin of 4 the difference is -6, so the region
        // ends 6 lower.
        window->ContentRegionRect.Max.y -= inner.bottom - inner.top;
        window->WorkRect.Max.y -= inner.bottom - inner.top;
    }
    // Begin has already taken these values. Popping them before the content runs keeps them from
    // reaching child windows and popups opened inside it.
    ImGui::PopStyleColor(colours);
    ImGui::PopStyleVar(4);
    const float start_y = ImGui::GetCursorScreenPos().y;
    // The group gathers all of the content into one item, whose rectangle then gives the height
    // used.
    ImGui::BeginGroup();
    content();
    ImGui::EndGroup();
    const float used = ImGui::GetItemRectMax().y - start_y;
    // Both lines are drawn past the window's clipping of its margins.
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Without a stroke of its own the panel takes the toolkit's separator colour. A stroke is
    // combined with the fill first when there is one, as FramedBox does too.
    const ImU32 colour = !style.stroke ? ImGui::GetColorU32(ImGuiCol_Separator)
                         : style.fill  ? to_u32(over(*style.stroke, *style.fill))
                                       : to_u32(*style.stroke);
    if (style.outlined && style.stroke) {
        dl->PushClipRect(min, max, false);
        dl->AddRect(ImVec2(min.x + 0.5f, min.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f), colour, 0.0f, 0, 1.0f);
        dl->PopClipRect();
    }
    if (separator) {
        // Along the inner edge.
        dl->PushClipRect(min, max, false);
        ImVec2 a = min, b = max;
        // The side names where the panel stands, so the line goes on the opposite edge: a top
        // panel has it along its bottom.
        switch (*separator) {
            case Side::Top: a = ImVec2(min.x, max.y - 0.5f); b = ImVec2(max.x, max.y - 0.5f); break;
            case Side::Bottom: a = ImVec2(min.x, min.y + 0.5f); b = ImVec2(max.x, min.y + 0.5f); break;
            case Side::Left: a = ImVec2(max.x - 0.5f, min.y); b = ImVec2(max.x - 0.5f, max.y); break;
            case Side::Right: a = ImVec2(min.x + 0.5f, min.y); b = ImVec2(min.x + 0.5f, max.y); break;
        }
        dl->AddLine(a, b, colour, 1.0f);
        dl->PopClipRect();
    }
    ImGui::End();
    // For example margins of 10 and 4 around 40 of content give 54.
    return inner.top + std::max(0.0f, used) + inner.bottom;
}

}  // namespace

void push_colour(ImGuiCol slot, Rgba colour) { ImGui::PushStyleColor(slot, to_vec4(colour)); }

// min_ and max_ are the corners of the free area; each call to side() moves one of their
// coordinates inwards.
PanelLayout::PanelLayout(PanelMemory& memory, ImVec2 origin, ImVec2 size)
    : memory_(memory), min_(origin), max_(origin.x + size.x, origin.y + size.y) {}

void PanelLayout::side(const SidePanel& panel, const std::function<void()>& content) {
    const bool vertical = panel.side == Side::Left || panel.side == Side::Right;
    // An existing entry is left alone, so the starting size counts only the first time an id is
    // seen, which `fresh` reports.
    const auto [entry, fresh] = memory_.sizes.try_emplace(panel.id, vertical ? panel.default_size : panel.min_size);
    float& remembered = entry->second;
    const float room = vertical ? max_.x - min_.x : max_.y - min_.y;
    if (!vertical && fresh) {
        // A top or bottom panel is as high as its content, known only once it is laid out:
        // on the panel's first frame the content is laid out once beforehand in a window off
        // the screen, where nothing shows and no input reaches it.
        const ImVec2 at(min_.x - MEASURE_OFFSET, min_.y);
        const ImVec2 end(at.x + (max_.x - min_.x), max_.y);
        // The content runs twice in this frame, so whatever it does besides drawing happens twice.
        // The separate id keeps the measuring window apart from the real one.
        const float measured =
            panel_window(panel.id + "##measure", at, end, panel.style, content, std::nullopt, ImGuiWindowFlags_NoInputs);
        remembered = std::max(panel.min_size, measured);
    }
    // An exact panel ignores both the remembered size and the limits.
    float size = panel.exact ? panel.default_size : std::clamp(remembered, panel.min_size, panel.max_size);
    // The free room wins even over min_size. With 300 remembered and 250 free the panel gets 250;
    // the limit is not stored, so a side panel returns to 300 when there is room again.
    size = std::max(0.0f, std::min(size, room));
    ImVec2 a = min_, b = max_;
    switch (panel.side) {
        case Side::Top: b.y = a.y + size; break;
        case Side::Bottom: a.y = b.y - size; break;
        case Side::Left: b.x = a.x + size; break;
        case Side::Right: a.x = b.x - size; break;
    }
    const float content_height = panel_window(panel.id, a, b, panel.style, content, panel.side);
    if (!vertical) {
        const float wanted = std::max(panel.min_size, content_height);
        // The new height is used from the next frame on: a panel drawn at 40 whose content needs
        // 54 is unsettled now and 54 high next time. Differences below half a point are stored
        // without clearing settled_, so rounding does not keep the layout unsettled.
        if (std::abs(wanted - remembered) >= 0.5f) settled_ = false;
        remembered = wanted;
    }

    if (vertical && panel.resizable && !panel.exact) {
        const float edge = panel.side == Side::Left ? b.x : a.x;
        // The handle lies across the edge, half on each side: an edge at 300 gives a strip from
        // 297 to 303.
        ImGui::SetNextWindowPos(ImVec2(edge - HANDLE / 2, a.y));
        ImGui::SetNextWindowSize(ImVec2(HANDLE, b.y - a.y));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        // Without this the toolkit widens the handle to its minimum window size (32), and
        // the handle, drawn above the panel, takes the clicks of the panel's first widgets.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
        ImGui::Begin((panel.id + "##edge").c_str(), nullptr, PANEL_FLAGS | ImGuiWindowFlags_NoBackground);
        ImGui::InvisibleButton("edge", ImVec2(HANDLE, std::max(1.0f, b.y - a.y)));
        if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
        // The button stays active while the mouse is held, so the drag goes on when the pointer
        // leaves the narrow strip.
        if (ImGui::IsItemActive()) {
            const float dx = ImGui::GetIO().MouseDelta.x;
            // A right panel grows when the mouse moves left, hence the changed sign: 250 wide and
            // moved by -10 gives 260. Starting from the size on screen and not the remembered one
            // makes the edge move at once, even after the room had cut the panel.
            remembered = std::clamp(size + (panel.side == Side::Left ? dx : -dx), panel.min_size, panel.max_size);
        }
        ImGui::End();
        ImGui::PopStyleVar(3);
    }
    // The strip leaves the free area, so the order of calls settles the corners: a top panel added
    // before a left one spans the full width.
    switch (panel.side) {
        case Side::Top: min_.y = b.y; break;
        case Side::Bottom: max_.y = a.y; break;
        case Side::Left: min_.x = b.x; break;
        case Side::Right: max_.x = a.x; break;
    }
}

void PanelLayout::central(const PanelStyle& style, const std::function<void()>& content) {
    // The id is fixed, so one frame should have one central panel; a second call would add to the
    // same window.
    panel_window("##central_panel", min_, max_, style, content);
}

FramedBox::FramedBox(const BoxStyle& style) : style_(style) {
    draw_list_ = ImGui::GetWindowDrawList();
    // The background lies under the content but its size is known only afterwards. The content
    // therefore goes to channel 1 and the background later to channel 0, which merging puts first.
    splitter_.Split(draw_list_, 2);
    splitter_.SetCurrentChannel(draw_list_, 1);
    // Two groups are opened: the inner one measures the content, the outer one makes the whole box
    // a single item.
    ImGui::BeginGroup();
    start_ = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(start_.x + style_.inner.left, start_.y + style_.inner.top));
    ImGui::BeginGroup();
}

void FramedBox::end() {
    // A second call does nothing, so ending the box by hand and then leaving its scope is fine.
    if (!open_) return;
    open_ = false;
    ImGui::EndGroup();
    // The minimum width widens the box here: an item for it would add a line's spacing
    // above the content.
    ImVec2 inner_max = ImGui::GetItemRectMax();
    // With the box at x = 100, a left margin of 12 and a minimum width of 200, the inner edge is
    // at least 312.
    inner_max.x = std::max(inner_max.x, start_.x + style_.inner.left + style_.min_width);
    const ImVec2 outer_max(inner_max.x + style_.inner.right, inner_max.y + style_.inner.bottom);
    ImGui::SetCursorScreenPos(start_);
    // An empty item of the full size, margins included, gives the outer group the box's rectangle.
    // Callers such as brand_block read it as the last item.
    ImGui::Dummy(ImVec2(outer_max.x - start_.x, outer_max.y - start_.y));
    ImGui::EndGroup();
    splitter_.SetCurrentChannel(draw_list_, 0);
    if (style_.fill) draw_list_->AddRectFilled(start_, outer_max, to_u32(*style_.fill), style_.radius);
    if (style_.stroke) {
        const Rgba stroke = style_.fill ? over(*style_.stroke, *style_.fill) : *style_.stroke;
        draw_list_->AddRect(ImVec2(start_.x + 0.5f, start_.y + 0.5f), ImVec2(outer_max.x - 0.5f, outer_max.y - 0.5f),
                            to_u32(stroke), style_.radius, 0, 1.0f);
    }
    // Joins the channels again, so the window's draw list goes on as before the box.
    splitter_.Merge(draw_list_);
}

// Closes a box that was not ended by hand. Boxes inside one another must close innermost first,
// because their groups nest.
FramedBox::~FramedBox() { end(); }

// Follows the same rule as end(), so a caller knows the width before drawing: content of 80 with a
// minimum of 100 and margins of 12 gives 124.
float box_width(const BoxStyle& style, float content_width) {
    return style.inner.left + std::max(content_width, style.min_width) + style.inner.right;
}

WrapRow::WrapRow(float right_edge) : right_edge_(right_edge) {}

void WrapRow::next(float item_width) {
    // The first item starts wherever the cursor is, without joining the line of an earlier item.
    if (first_) {
        first_ = false;
        return;
    }
    ImGui::SameLine();
    // The cursor already includes the item spacing. At 700 an item of 120 would reach 820 and
    // wraps when the edge is 800. An item wider than the row still gets a line of its own and runs
    // past the edge.
    if (ImGui::GetCursorScreenPos().x + item_width > right_edge_) ImGui::NewLine();
}

RightToLeftRow::RightToLeftRow(ImVec2 top_left, float right_edge, float height)
    : top_left_(top_left), right_(right_edge), height_(height) {}

void RightToLeftRow::place(ImVec2 item_size) {
    // From a right edge of 800 an item of 128 starts at 672, and with a spacing of 8 the next one
    // ends at 664. The caller must draw the item with the size given here.
    right_ -= item_size.x;
    ImGui::SetCursorScreenPos(ImVec2(right_, top_left_.y + std::max(0.0f, (height_ - item_size.y) / 2)));
    right_ -= ImGui::GetStyle().ItemSpacing.x;
}

void label(std::string_view text, TextStyle style, Rgba colour, bool strong) {
    push_colour(ImGuiCol_Text, colour);
    label(text, style, strong);
    ImGui::PopStyleColor();
}

void label(std::string_view text, TextStyle style, bool strong) {
    ImFont* font = font_for(style, strong);
    if (font) ImGui::PushFont(font);
    // Unformatted, so a percent sign in the text stays as it is; the explicit end is needed
    // because a string_view need not end in a zero byte.
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    if (font) ImGui::PopFont();
}

void wrapped_label(std::string_view text, TextStyle style, Rgba colour, bool strong, float width) {
    ImFont* font = font_for(style, strong);
    if (font) ImGui::PushFont(font);
    push_colour(ImGuiCol_Text, colour);
    // The wrap position is measured in the window, so the cursor is added: a cursor at 20 and a
    // width of 300 wrap at 320. A width of 0 or less wraps at the window's edge.
    ImGui::PushTextWrapPos(width > 0 ? ImGui::GetCursorPosX() + width : 0.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    if (font) ImGui::PopFont();
}

void centred_label(std::string_view text, TextStyle style, Rgba colour, float column_left, float column_width,
                   bool strong) {
    const float w = text_size(text, style, strong).x;
    // Text of 80 in a column of 200 starting at 100 begins at 160; text wider than the column
    // starts at its left edge.
    ImGui::SetCursorScreenPos(ImVec2(column_left + std::max(0.0f, (column_width - w) / 2), ImGui::GetCursorScreenPos().y));
    label(text, style, colour, strong);
}

void centre_in(ImVec2 start, ImVec2 avail, ImVec2 size) {
    // Only moves the cursor. A size larger than the space starts at `start`, not before it.
    ImGui::SetCursorScreenPos(ImVec2(start.x + std::max(0.0f, (avail.x - size.x) / 2),
                                     start.y + std::max(0.0f, (avail.y - size.y) / 2)));
}

ImVec2 text_size(std::string_view text, TextStyle style, bool strong) {
    ImFont* font = font_for(style, strong);
    // The toolkit measures with the current font, so the style's font has to be pushed first for
    // the result to match what label() draws.
    if (font) ImGui::PushFont(font);
    const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
    if (font) ImGui::PopFont();
    return size;
}

// The toolkit adds its item spacing after the empty item, so it is taken off here: 9 points with a
// spacing of 4 need an item 5 high. Fewer points than the spacing still advance by the spacing.
void space(float points) { ImGui::Dummy(ImVec2(0.0f, std::max(0.0f, points - ImGui::GetStyle().ItemSpacing.y))); }

void separator(float spacing, float right_edge) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(std::max(0.0f, right_edge - at.x), spacing));
    // Rounding down and adding a half centres the line on a pixel row: from 10 with a spacing of 9
    // it lands at 14.5.
    const float y = std::floor(at.y + spacing / 2) + 0.5f;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x, y), ImVec2(right_edge, y), ImGui::GetColorU32(ImGuiCol_Separator), 1.0f);
}

void tooltip_for_last_item(std::string_view text) {
    if (!ImGui::IsItemHovered()) return;
    ImGui::BeginTooltip();
    // Long texts (a feed's load error names every path it tried) wrap so the whole box
    // stays inside the window instead of running off its edge.
    const ImGuiStyle& style = ImGui::GetStyle();
    // A display 800 wide with a padding of 8 wraps at 776. The lower bound of ten font heights
    // keeps the text from shrinking to a sliver in a very narrow window.
    const float wrap_at = std::max(ImGui::GetFontSize() * 10, ImGui::GetIO().DisplaySize.x - style.WindowPadding.x * 3);
    ImGui::PushTextWrapPos(wrap_at);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

void spinner(float radius) {
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float size = radius * 2;
    ImGui::Dummy(ImVec2(size, size));
    const ImVec2 centre(pos.x + radius, pos.y + radius);
    // The angle comes from the toolkit's clock at 6 radians a second, so no state is kept; the arc
    // moves only while frames go on being drawn.
    const float start = static_cast<float>(ImGui::GetTime()) * 6.0f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PathClear();
    constexpr int SEGMENTS = 24;
    // 25 points make the 24 segments of an open arc of 4.5 radians. Its radius is 2 smaller than
    // asked, which keeps the 2.5 wide stroke inside the reserved square.
    for (int i = 0; i <= SEGMENTS; ++i) {
        const float a = start + (static_cast<float>(i) / SEGMENTS) * 4.5f;
        dl->PathLineTo(ImVec2(centre.x + std::cos(a) * (radius - 2), centre.y + std::sin(a) * (radius - 2)));
    }
    dl->PathStroke(ImGui::GetColorU32(ImGuiCol_Text), 0, 2.5f);
}

}  // namespace pralune::ui
