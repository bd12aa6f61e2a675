#pragma once
// The OMT path through the shared picture geometry: the overlay is burnt into a copy of the
// page at its own size on the UI thread, the fitting into the feed canvas happens later on
// the worker.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "controller/pen_stroke.h"
#include "omt_output/omt_types.h"
#include "render_engine/page_image.h"

namespace pralune {

// A copy of `image` with the pen strokes and the laser dot burnt in (opaque red), made in
// `reuse` (an earlier frame's pixels: a buffer as large needs no new memory).
OmtFrame omt_frame_from_page(const PageImage& image, std::span<const PenStroke> strokes,
                             std::optional<SlidePoint> laser, std::vector<std::uint32_t> reuse = {});

// Fits the frame into `canvas`, a BGRX canvas of the feed size (triangle filter) made again
// in place, or gives "OMT: frame inválido" when the frame holds too few pixels.
std::expected<void, std::string> omt_frame_canvas(const OmtFrame& frame, std::uint32_t width, std::uint32_t height,
                                                  std::vector<std::uint8_t>& canvas);

}  // namespace pralune
