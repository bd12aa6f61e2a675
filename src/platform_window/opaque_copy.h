#pragma once
// An opaque picture drawn at its own size on whole pixels (opaque_image.h) copied into the
// frame rather than drawn as a textured quad: the same pixels, and on a software renderer a
// straight copy of its rows, where a quad costs a shader run for every pixel. The GUI's draw
// data keeps its shape up to the draw, so that the frame damage sees the picture as before.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform_window/gl_pixel_rect.h"

struct ImDrawData;
struct ImDrawCmd;

namespace pralune::platform {

// The part of a texture copied, and where to, in pixels from the top left of each.
struct OpaqueCopy {
    unsigned texture = 0;
    int from_left = 0, from_top = 0;
    int to_left = 0, to_top = 0;
    int width = 0, height = 0;
    int drawable_height = 0;
};

struct TextureSize {
    int width = 0, height = 0;
};

// At a scale of one: each opaque image command of a texture that `copied` gives the size of,
// landing on whole pixels at that size, is turned into a callback that copies the part of it
// its clip rectangle shows. The copies live in `copies` until the draw data is drawn (cleared
// here first).
void copy_opaque_images(ImDrawData& data, int drawable_height,
                        const std::function<std::optional<TextureSize>(unsigned)>& copied,
                        std::vector<OpaqueCopy>& copies);

// Of a frame cut to areas (area_clip.h), for each of `parts` (as clip_to_areas gives them):
// the last opaque picture at its size, of one that `shown` gives the size of, that the frame
// draws there, as the part of it inside the part, where nothing is drawn over that afterwards.
// There the part shows that picture alone, whatever was drawn under it. Call it before
// copy_opaque_images().
std::vector<std::optional<OpaqueCopy>> pictures_covering(const ImDrawData& data, const std::vector<GlPixelRect>& parts,
                                                         int drawable_height,
                                                         const std::function<std::optional<TextureSize>(unsigned)>& shown);

// Whether `cmd` is one of the copies copy_opaque_images() made.
bool is_opaque_copy(const ImDrawCmd& cmd);

// Whether, after copy_opaque_images(), the frame is its copies alone over its background: no
// command draws anything else.
bool only_opaque_copies(const ImDrawData& data);

// The bars of `outer` around `inner` (a rectangle inside it from the window's top left): up to
// four, in OpenGL's pixels; `outer` whole where `inner` is empty.
std::vector<GlPixelRect> bars_around(const OpaqueCopy& inner, const GlPixelRect& outer, int drawable_height);

// What a frame of `width` x `height` must clear under the largest of `copies`, which covers
// the rest with a picture: up to four bars around it; the whole drawable without copies.
std::vector<GlPixelRect> clear_around(const std::vector<OpaqueCopy>& copies, int width, int height);

}  // namespace pralune::platform
