#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "controller/pen_stroke.h"
#include "outputs/letterbox.h"

namespace pralune {

// How a stroke segment between two points is cut into brush steps.
enum class SegmentStepping {
    FloatEnds,    // NDI: ends kept as unrounded floats
    IntegerEnds,  // OMT: ends rounded to pixels first
};

// The four bytes written for every overlay pixel, in the buffer's own byte order.
using OverlayColour = std::array<std::uint8_t, 4>;
inline constexpr OverlayColour kNdiOverlayColour{0, 0, 255, 255};  // B, G, R, A canvas
inline constexpr OverlayColour kOmtOverlayColour{255, 0, 0, 255};  // R, G, B, A source copy

// Burns the pen strokes (7-pixel discs along each segment) and the laser dot (a 17-pixel
// disc) into `buffer`, a picture of buffer_width x buffer_height 4-byte pixels. Points are
// normalised to `target` and clamped to 0..1 (NaN counts as 0); pixels outside the buffer
// are skipped one by one. A buffer shorter than buffer_width x buffer_height pixels is
// left untouched.
void burn_pen_overlay(std::span<std::uint8_t> buffer, std::uint32_t buffer_width, std::uint32_t buffer_height,
                      const LetterboxRect& target, std::span<const PenStroke> strokes,
                      std::optional<SlidePoint> laser, SegmentStepping stepping, OverlayColour colour);

}  // namespace pralune
