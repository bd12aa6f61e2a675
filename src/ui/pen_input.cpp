/*
 * Turns pointer state into pen strokes and a laser point on the Controller, both in fractions of
 * the slide. apply_canvas_input gathers points in current_stroke while the slide is held and files
 * them on release; settle_pen_drag ends a drag after a page change or with the button up. Both
 * work on the caller's PenDrag, which remembers the starting page.
 */
#include "ui/pen_input.h"

#include <cmath>

namespace pralune::ui {

namespace {

void finish_stroke(Controller& controller, std::uint64_t page) {
    if (controller.current_stroke.empty()) return;
    PenStroke stroke{std::move(controller.current_stroke)};
    // A moved-from container has an unspecified value, so it is emptied explicitly before the next
    // stroke.
    controller.current_stroke.clear();
    controller.strokes[page].push_back(std::move(stroke));
}

}  // namespace

std::optional<SlidePoint> normalise_point(ScreenPoint p, SlideRect r) {
    // Written as !(x > 0) so that NaN is refused along with zero and negative sizes.
    if (!(r.width > 0) || !(r.height > 0) || !std::isfinite(r.width) || !std::isfinite(r.height)) return std::nullopt;
    return SlidePoint{(p.x - r.left) / r.width, (p.y - r.top) / r.height};
}

ScreenPoint to_screen(SlidePoint p, SlideRect r) { return ScreenPoint{r.left + p.x * r.width, r.top + p.y * r.height}; }

void apply_canvas_input(Controller& controller, std::optional<PenDrag>& drag, std::uint64_t page, SlideRect rect,
                        const CanvasPointer& pointer, bool pen_enabled, bool laser_enabled) {
    if (pen_enabled) {
        if (pointer.dragging && pointer.drag_position) {
            if (!drag) drag = PenDrag{page, false};
            if (!drag->ended_by_page_change) {
                if (auto point = normalise_point(*pointer.drag_position, rect)) controller.current_stroke.push_back(*point);
            }
        }
        if (pointer.drag_released) {
            // settle_pen_drag has stored this stroke already.
            const bool ended_early = drag && drag->ended_by_page_change;
            if (!ended_early) finish_stroke(controller, drag ? drag->page : page);
            drag.reset();
        }
    }
    if (!laser_enabled) {
        controller.laser.reset();
    } else if (pointer.hover_position) {
        controller.laser = normalise_point(*pointer.hover_position, rect);
    } else {
        controller.laser.reset();
    }
}

void settle_pen_drag(Controller& controller, std::optional<PenDrag>& drag, bool button_down) {
    if (!drag) return;
    if (!drag->ended_by_page_change && drag->page != controller.current_page) {
        finish_stroke(controller, drag->page);
        // The drag outlives its stroke while the button stays down, so the held pointer draws
        // nothing on the new page.
        drag->ended_by_page_change = true;
    }
    if (!button_down) {
        if (!drag->ended_by_page_change) finish_stroke(controller, drag->page);
        drag.reset();
    }
}

}  // namespace pralune::ui
