#pragma once
#include <vector>

namespace pralune {

// A point on the slide, normalised to the slide picture: (0, 0) top-left, (1, 1)
// bottom-right. Not clamped: a point dragged outside the slide lies below 0 or above 1.
struct SlidePoint {
    float x = 0.0f;
    float y = 0.0f;
};

// One finished pen stroke: a polyline with no colour or width of its own.
struct PenStroke {
    std::vector<SlidePoint> points;
};

}  // namespace pralune
