#pragma once
// Pen and laser input on the slide: pointer positions in, normalised slide points out.
#include <cstdint>
#include <optional>

#include "controller/controller.h"

namespace pralune::ui {

// The slide picture's rectangle on screen.
struct SlideRect {
    float left = 0, top = 0, width = 0, height = 0;
};

struct ScreenPoint {
    float x = 0, y = 0;
};

// ((x - left) / width, (y - top) / height), unclamped; nothing for a rectangle without area.
std::optional<SlidePoint> normalise_point(ScreenPoint p, SlideRect r);
// The screen position of a slide point.
ScreenPoint to_screen(SlidePoint p, SlideRect r);

// A pen drag in progress: the page it began on, and whether a page change ended it early.
struct PenDrag {
    std::uint64_t page = 0;
    bool ended_by_page_change = false;
};

// The slide canvas's pointer state in one frame.
struct CanvasPointer {
    bool dragging = false;                  // the slide is held by the pointer
    bool drag_released = false;             // the hold ended in this frame
    std::optional<ScreenPoint> drag_position;
    std::optional<ScreenPoint> hover_position;  // present while the pointer is over the slide
};

// Applies one frame of canvas input for `page`: pen points and finished strokes, then the laser.
void apply_canvas_input(Controller& controller, std::optional<PenDrag>& drag, std::uint64_t page, SlideRect rect,
                        const CanvasPointer& pointer, bool pen_enabled, bool laser_enabled);

// Runs every frame: a drag whose page is no longer current ends with the page it began on,
// and a drag whose button is up (the canvas was not drawn to see the release) ends too.
void settle_pen_drag(Controller& controller, std::optional<PenDrag>& drag, bool button_down);

}  // namespace pralune::ui
