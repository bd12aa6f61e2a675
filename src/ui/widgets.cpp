/*
 * Draws badges, chips, buttons and links with ImGui, and reports the frame's hover and click for
 * those that can be pressed. The badge, the chip and the framed button each have a size function
 * built on the same text styles and box as the drawing, so a caller can reserve room beforehand;
 * the two must change together. Hover, click and tooltip calls refer to the last item submitted,
 * so they come straight after the widget they belong to.
 */
#include "ui/widgets.h"

#include <algorithm>

namespace pralune::ui {

namespace {

const BoxStyle BADGE_BOX{margins(8, 3), 6.0f, std::nullopt, std::nullopt, 0};
const BoxStyle CHIP_BOX{margins(10, 7), 7.0f, rgba(20, 28, 33, 255), rgba(45, 58, 63, 255), 84};
constexpr Rgba CHIP_CAPTION = rgba(116, 132, 136, 255);

Response badge(std::string_view text, Rgba fill) {
    BoxStyle style = BADGE_BOX;
    // The shared style has no fill of its own; the copy takes this badge's colour and leaves
    // BADGE_BOX as it is.
    style.fill = fill;
    FramedBox box(style);
    label(text, TextStyle::Small, BADGE_TEXT, true);
    box.end();
    return Response{ImGui::IsItemHovered(), ImGui::IsItemClicked()};
}

// Lightens a fill for the hovered look of a button.
Rgba brighter(Rgba c) {
    // The sum is computed as int and capped before narrowing: 250 + 24 = 274 becomes 255, where a
    // plain cast would wrap to 18. Alpha stays as it is.
    auto up = [](std::uint8_t v) { return static_cast<std::uint8_t>(std::min(255, v + 24)); };
    return Rgba{up(c.r), up(c.g), up(c.b), c.a};
}

}  // namespace

bool owned_hover_shows(const std::optional<std::string>& hover) { return hover && !hover->empty(); }
bool borrowed_hover_shows(const std::optional<std::string_view>& hover) { return hover.has_value(); }

Response badge_with_tooltip(std::string text, Rgba fill, std::optional<std::string> hover) {
    Response r = badge(text, fill);
    if (owned_hover_shows(hover)) tooltip_for_last_item(*hover);
    return r;
}

Response badge_with_tooltip_str(std::string_view text, Rgba fill, std::optional<std::string_view> hover) {
    Response r = badge(text, fill);
    if (borrowed_hover_shows(hover)) tooltip_for_last_item(*hover);
    return r;
}

float badge_width(std::string_view text) { return box_width(BADGE_BOX, text_size(text, TextStyle::Small, true).x); }

void status_chip(std::string_view caption, std::string value, Rgba value_colour, std::optional<std::string> hover) {
    FramedBox box(CHIP_BOX);
    // The group makes the caption and the value below it one item for the layout.
    ImGui::BeginGroup();
    label(caption, TextStyle::Small, CHIP_CAPTION, true);
    label(value, TextStyle::Normal, value_colour, true);
    ImGui::EndGroup();
    box.end();
    if (owned_hover_shows(hover)) tooltip_for_last_item(*hover);
}

float status_chip_width(std::string_view caption, std::string_view value) {
    // The two lines are stacked, so the wider one decides the content width.
    const float content = std::max(text_size(caption, TextStyle::Small, true).x, text_size(value, TextStyle::Normal, true).x);
    return box_width(CHIP_BOX, content);
}

ImVec2 framed_button_size(std::string_view text, ImVec2 min_size) {
    const ImVec2 natural = text_size(text, TextStyle::Normal, true);
    // A text of 50 x 16 with a minimum of 60 x 20 gives 66 x 24; each axis is decided on its own.
    return ImVec2(std::max(min_size.x, natural.x + 16), std::max(min_size.y, natural.y + 8));
}

namespace {

Response button_of_size(std::string_view text, Rgba fill, ImVec2 size, bool enabled, Rgba text_colour) {
    ImFont* font = font_for(TextStyle::Normal, true);
    // A null font leaves the current one in place; the pop below repeats this test to keep the
    // font stack balanced.
    if (font) ImGui::PushFont(font);
    push_colour(ImGuiCol_Button, fill);
    push_colour(ImGuiCol_ButtonHovered, brighter(fill));
    // Pressed is two steps up: a channel of 100 shows 124 when hovered and 148 when pressed.
    push_colour(ImGuiCol_ButtonActive, brighter(brighter(fill)));
    push_colour(ImGuiCol_Text, text_colour);
    // Button needs a null-terminated label, which a string_view does not promise. The label is
    // also the ImGui ID, so buttons with equal text need separate ID scopes.
    const std::string id(text);
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::Button(id.c_str(), size);
    ImGui::EndDisabled();
    // Without the flag ImGui reports no hover for a disabled item; with it the caller still learns
    // that the pointer is over a greyed button.
    const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
    ImGui::PopStyleColor(4);
    if (font) ImGui::PopFont();
    return Response{hovered, clicked && enabled};
}

}  // namespace

Response framed_button(std::string_view text, Rgba fill, ImVec2 min_size, bool enabled, Rgba text_colour) {
    return button_of_size(text, fill, framed_button_size(text, min_size), enabled, text_colour);
}

// The toolbar row reserves 128 x 30 per button, so a button never grows past its cell.
Response toolbar_button(std::string_view text, Rgba fill) {
    return button_of_size(text, fill, ImVec2(128, 30), true, BUTTON_TEXT);
}

Rgba link_colour() {
    const ImVec4 bg = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
    // The weights add up to 1, so the result stays within 0 to 1 for ordinary colours: a grey of
    // 0.1 gives 0.1 and the light blue, white gives 1 and the dark blue.
    const float luminance = 0.2126f * bg.x + 0.7152f * bg.y + 0.0722f * bg.z;
    return luminance < 0.5f ? rgba(90, 170, 255, 255) : rgba(0, 92, 190, 255);
}

Response hyperlink(std::string_view text) {
    const Rgba colour = link_colour();
    push_colour(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
    const bool hovered = ImGui::IsItemHovered();
    if (hovered) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 max = ImGui::GetItemRectMax();
        ImGui::GetWindowDrawList()->AddLine(ImVec2(min.x, max.y - 0.5f), ImVec2(max.x, max.y - 0.5f), to_u32(colour), 1.0f);
    }
    // Plain text has no click state of its own, so a click is the left button going down while the
    // text is hovered; ImGui::Button reports on release instead.
    return Response{hovered, hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)};
}

}  // namespace pralune::ui
