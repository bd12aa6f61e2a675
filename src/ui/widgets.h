#pragma once
// Small framed widgets shared by the header, the status bar, the slide view and the playlist.
#include <optional>
#include <string>
#include <string_view>

#include "ui/colors.h"
#include "ui/layout.h"

namespace pralune::ui {

struct Response {
    bool hovered = false;
    bool clicked = false;
};

inline constexpr Rgba BADGE_TEXT = rgba(235, 245, 242, 255);
inline constexpr Rgba BUTTON_TEXT = rgba(238, 246, 244, 255);

// Whether a hover text shows: badge_with_tooltip only for a present, non-empty text;
// badge_with_tooltip_str (and nothing else) for any present text.
bool owned_hover_shows(const std::optional<std::string>& hover);
bool borrowed_hover_shows(const std::optional<std::string_view>& hover);

// A small strong label on a coloured fill (inner margin 8 and 3, radius 6, no stroke).
Response badge_with_tooltip(std::string text, Rgba fill, std::optional<std::string> hover = std::nullopt);
Response badge_with_tooltip_str(std::string_view text, Rgba fill, std::optional<std::string_view> hover = std::nullopt);
// The outer width of a badge for `text`.
float badge_width(std::string_view text);

// Caption over value in a framed box of at least 84 points of content.
void status_chip(std::string_view caption, std::string value, Rgba value_colour,
                 std::optional<std::string> hover = std::nullopt);
float status_chip_width(std::string_view caption, std::string_view value);

// A framed button of the toolbar, exactly 128 x 30 whatever its text.
Response toolbar_button(std::string_view text, Rgba fill);
// The size framed_button takes for `text`: its text with some room, at least `min_size`.
ImVec2 framed_button_size(std::string_view text, ImVec2 min_size);
// A framed button with strong normal text, at least `min_size`.
Response framed_button(std::string_view text, Rgba fill, ImVec2 min_size, bool enabled = true,
                       Rgba text_colour = BUTTON_TEXT);

// Text in the link colour, underlined while hovered, with the hand pointer; the colour
// suits the window's background (light blue on a dark one, dark blue on a light one).
Response hyperlink(std::string_view text);
Rgba link_colour();

}  // namespace pralune::ui
