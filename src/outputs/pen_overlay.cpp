/*
 * Draws strokes and the laser dot into a picture by stamping filled discs. burn_pen_overlay checks
 * the buffer, then hands each pair of neighbouring stroke points to one of two stepping functions,
 * which map them into the target rectangle and stamp about one disc per pixel of the longer axis.
 * Painter clips to the size it was given, and so relies on that buffer check.
 */
#include "outputs/pen_overlay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "outputs/rgba_source.h"

namespace pralune {
namespace {

constexpr int kBrushRadius = 3;
constexpr int kLaserRadius = 8;

float clamp_unit(float v) {
    // std::clamp would let NaN through, and the later cast to an integer would be undefined.
    if (std::isnan(v)) return 0.0f;
    return std::clamp(v, 0.0f, 1.0f);
}

// Half the width of each row of a disc of the given radius: the largest i with
// i*i + j*j <= radius*radius, for j = -radius..radius.
template <int kRadius>
constexpr std::array<int, 2 * kRadius + 1> disc_halves() {
    // For radius 3 the halves are 0, 2, 2, 3, 2, 2, 0: at j = 1, 2*2 + 1 = 5 fits in 9 but 3*3 + 1
    // = 10 does not.
    std::array<int, 2 * kRadius + 1> halves{};
    for (int j = -kRadius; j <= kRadius; ++j) {
        int half = 0;
        while ((half + 1) * (half + 1) + j * j <= kRadius * kRadius) ++half;
        halves[static_cast<std::size_t>(j + kRadius)] = half;
    }
    return halves;
}

constexpr auto kBrushHalves = disc_halves<kBrushRadius>();
constexpr auto kLaserHalves = disc_halves<kLaserRadius>();

std::int64_t round_to_int(float v) { return static_cast<std::int64_t>(std::round(v)); }

class Painter {
public:
    Painter(std::uint8_t* buffer, std::uint32_t width, std::uint32_t height, OverlayColour colour)
        : buffer_(buffer), width_(width), height_(height), colour_(colour) {}

    // Every pixel (cx + i, cy + j) with i*i + j*j <= r*r that lies inside the buffer.
    void disc(std::int64_t cx, std::int64_t cy, int radius) {
        // A radius other than kBrushRadius reads the laser table, so a new disc size needs its own
        // table and a case here.
        const int* halves = radius == kBrushRadius ? kBrushHalves.data() : kLaserHalves.data();
        std::uint32_t value;
        std::memcpy(&value, colour_.data(), 4);
        for (int j = -radius; j <= radius; ++j) {
            const std::int64_t row = cy + j;
            if (row < 0 || row >= height_) continue;
            const int half = halves[j + radius];
            const std::int64_t first = std::max<std::int64_t>(cx - half, 0);
            const std::int64_t last = std::min<std::int64_t>(cx + half, std::int64_t{width_} - 1);
            // This row of the disc lies wholly beside the buffer: with width 100, cx = 104 and
            // half = 3, first is 101 and last 99.
            if (first > last) continue;
            std::uint8_t* p = buffer_ + (static_cast<std::size_t>(row) * width_ + static_cast<std::size_t>(first)) * 4;
            for (std::int64_t col = first; col <= last; ++col, p += 4) std::memcpy(p, &value, 4);
        }
    }

private:
    std::uint8_t* buffer_;
    std::int64_t width_;
    std::int64_t height_;
    OverlayColour colour_;
};

// Rounds only the disc centres, after interpolating. Ends at 10.4 and 12.8 on the longer axis give
// m = 2 and centres 10, 12, 13; step_integer_ends rounds the ends to 10 and 13 first, so m = 3 and
// the centres are 10, 11, 12, 13.
void step_float_ends(Painter& painter, const LetterboxRect& r, SlidePoint a, SlidePoint b) {
    const float rw = static_cast<float>(r.width), rh = static_cast<float>(r.height);
    const float rx = static_cast<float>(r.x), ry = static_cast<float>(r.y);
    const float ax = clamp_unit(a.x) * rw + rx, ay = clamp_unit(a.y) * rh + ry;
    const float bx = clamp_unit(b.x) * rw + rx, by = clamp_unit(b.y) * rh + ry;
    const float dx = bx - ax, dy = by - ay;
    // At least 1, so that two equal points still stamp a disc and t is not 0 / 0.
    const std::int64_t m = std::max<std::int64_t>(1, round_to_int(std::max(std::fabs(dx), std::fabs(dy))));
    for (std::int64_t k = 0; k <= m; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(m);
        painter.disc(round_to_int(dx * t + ax), round_to_int(dy * t + ay), kBrushRadius);
    }
}

void step_integer_ends(Painter& painter, const LetterboxRect& r, SlidePoint a, SlidePoint b) {
    const float rw = static_cast<float>(r.width), rh = static_cast<float>(r.height);
    const std::int64_t ax = round_to_int(clamp_unit(a.x) * rw) + r.x, ay = round_to_int(clamp_unit(a.y) * rh) + r.y;
    const std::int64_t bx = round_to_int(clamp_unit(b.x) * rw) + r.x, by = round_to_int(clamp_unit(b.y) * rh) + r.y;
    const std::int64_t dx = bx - ax, dy = by - ay;
    const std::int64_t m = std::max<std::int64_t>(1, std::max(std::llabs(dx), std::llabs(dy)));
    const float fdx = static_cast<float>(dx), fdy = static_cast<float>(dy);
    const float fax = static_cast<float>(ax), fay = static_cast<float>(ay);
    for (std::int64_t k = 0; k <= m; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(m);
        painter.disc(round_to_int(t * fdx + fax), round_to_int(t * fdy + fay), kBrushRadius);
    }
}

}  // namespace

void burn_pen_overlay(std::span<std::uint8_t> buffer, std::uint32_t buffer_width, std::uint32_t buffer_height,
                      const LetterboxRect& target, std::span<const PenStroke> strokes,
                      std::optional<SlidePoint> laser, SegmentStepping stepping, OverlayColour colour) {
    if (strokes.empty() && !laser) return;
    // Draw only into a buffer that really holds the picture it claims to be.
    if (!holds_pixels(buffer.size(), buffer_width, buffer_height)) return;
    Painter painter(buffer.data(), buffer_width, buffer_height, colour);
    for (const PenStroke& stroke : strokes) {
        // A stroke of fewer than two points has no segment and draws nothing. The disc at a shared
        // point is stamped twice, which is harmless because pixels are overwritten, not blended.
        for (std::size_t i = 1; i < stroke.points.size(); ++i) {
            if (stepping == SegmentStepping::FloatEnds) {
                step_float_ends(painter, target, stroke.points[i - 1], stroke.points[i]);
            } else {
                step_integer_ends(painter, target, stroke.points[i - 1], stroke.points[i]);
            }
        }
    }
    if (laser) {
        // The clamp holds the centre, not the disc: 1.0 with target.x = 240 and width 1440 gives
        // column 1680, one past the target's last, and the dot spreads further. Only the buffer's
        // edge cuts it off.
        const float cx = clamp_unit(laser->x) * static_cast<float>(target.width) + static_cast<float>(target.x);
        const float cy = clamp_unit(laser->y) * static_cast<float>(target.height) + static_cast<float>(target.y);
        painter.disc(round_to_int(cx), round_to_int(cy), kLaserRadius);
    }
}

}  // namespace pralune
