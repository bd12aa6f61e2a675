#pragma once
// A small layout kit over the immediate-mode GUI: side and central panels with inner
// margins, fills, strokes and separators (side panels may be resizable); framed boxes with
// fill, stroke, corner radius and inner margin; rows that wrap or run right to left; and
// labels in the interface's text styles. Sizes are logical points, colours premultiplied.
#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ui/colors.h"
#include "ui/fonts.h"

namespace pralune::ui {

struct Margins {
    float left = 0, right = 0, top = 0, bottom = 0;
};
constexpr Margins margins(float x, float y) { return Margins{x, x, y, y}; }

// A panel's frame; nothing set means the toolkit's own look.
struct PanelStyle {
    std::optional<Margins> inner;
    std::optional<Rgba> fill;
    std::optional<Rgba> stroke;  // 1.0 wide; also the colour of the separator line
    bool outlined = false;       // the stroke also runs along the panel's edges, inside them
};

// Sizes panels remember between frames: content heights and dragged widths.
struct PanelMemory {
    std::unordered_map<std::string, float> sizes;
};

enum class Side { Top, Bottom, Left, Right };

struct SidePanel {
    std::string id;
    Side side = Side::Top;
    PanelStyle style;
    float min_size = 20;        // height of top/bottom panels, width of left/right ones
    float max_size = 1e9f;
    float default_size = 0;     // left/right panels: the width before any drag
    bool resizable = false;     // left/right panels: the inner edge can be dragged
    bool exact = false;         // left/right panels: exactly default_size wide
};

// Lays out the panels of one frame of one window: each side panel takes its strip of the
// space left, the central panel takes the rest. Top and bottom panels are as high as their
// content; on a panel's first frame its content runs twice (once to be measured), so content
// must change nothing but in answer to input.
class PanelLayout {
public:
    PanelLayout(PanelMemory& memory, ImVec2 origin, ImVec2 size);

    void side(const SidePanel& panel, const std::function<void()>& content);
    void central(const PanelStyle& style, const std::function<void()>& content);

    ImVec2 remaining_min() const { return min_; }
    ImVec2 remaining_max() const { return max_; }
    // False when a top or bottom panel's content took another height than the panel was
    // given this frame; the next frame lays the panels out at the new heights.
    bool settled() const { return settled_; }

private:
    PanelMemory& memory_;
    ImVec2 min_;
    ImVec2 max_;
    bool settled_ = true;
};

struct BoxStyle {
    Margins inner;
    float radius = 0;
    std::optional<Rgba> fill;
    std::optional<Rgba> stroke;  // 1.0 wide
    float min_width = 0;         // of the content
};

// A framed box around what is drawn between its construction and end(). Boxes nest.
class FramedBox {
public:
    explicit FramedBox(const BoxStyle& style);
    FramedBox(const FramedBox&) = delete;
    FramedBox& operator=(const FramedBox&) = delete;
    ~FramedBox();
    // Closes the box; the box then counts as the last item (hover tests apply to it).
    void end();

private:
    BoxStyle style_;
    ImDrawListSplitter splitter_;
    ImDrawList* draw_list_ = nullptr;
    ImVec2 start_;
    bool open_ = true;
};

// The outer width a box of this style takes for content of `content_width`.
float box_width(const BoxStyle& style, float content_width);

// A row whose items move to a new line when the next one would pass `right_edge`.
class WrapRow {
public:
    explicit WrapRow(float right_edge);
    // Call before each item of the given outer width.
    void next(float item_width);

private:
    float right_edge_;
    bool first_ = true;
};

// A row laid out from its right edge to the left, vertically centred in `height`.
class RightToLeftRow {
public:
    RightToLeftRow(ImVec2 top_left, float right_edge, float height);
    // Puts the cursor where an item of this size goes next and reserves its place.
    void place(ImVec2 item_size);
    float left_edge() const { return right_; }

private:
    ImVec2 top_left_;
    float right_;
    float height_;
};

// Text in a style; `strong` is the bold face.
void label(std::string_view text, TextStyle style, Rgba colour, bool strong = false);
void label(std::string_view text, TextStyle style = TextStyle::Normal, bool strong = false);
// Wrapping text in a style, at the window's right edge or, with `width`, that far from where
// the text starts.
void wrapped_label(std::string_view text, TextStyle style, Rgba colour, bool strong = false, float width = 0);
// Text centred in the column from `column_left` (screen position) of `column_width`.
void centred_label(std::string_view text, TextStyle style, Rgba colour, float column_left, float column_width,
                   bool strong = false);
ImVec2 text_size(std::string_view text, TextStyle style, bool strong = false);

// Puts the cursor so that an item of `size` is centred in the area from `start` of `avail`.
void centre_in(ImVec2 start, ImVec2 avail, ImVec2 size);

// Vertical space.
void space(float points);

// The toolkit's separator with `spacing`: a line across to `right_edge` (screen position)
// in the middle of an item `spacing` high.
void separator(float spacing, float right_edge);

// The toolkit's tooltip with a plain label, while the last item is hovered.
void tooltip_for_last_item(std::string_view text);

// A rotating arc; the caller keeps the window repainting while it shows.
void spinner(float radius = 10.0f);

// Converts a premultiplied colour for a style colour slot.
void push_colour(ImGuiCol slot, Rgba colour);

}  // namespace pralune::ui
