#pragma once
// Which areas of the main window a frame changes. A frame's GUI is kept as a digest, command
// by command: what each draws (its texture, clip, callback and vertices) and the box it can
// touch. Set against the digest of the picture the window shows, it gives the areas that
// differ; only those need drawing and showing (area_clip.h). Plain code: no GL calls.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "platform_window/frame_schedule.h"

namespace pralune::platform {

// One triangle of a command, as drawn.
struct DrawnTriangle {
    std::uint64_t digest = 0;  // its three vertices: place, texture place, colour
    AreaBounds bounds;         // its box, cut to the command's clip
};

struct DrawnCommand {
    // Its texture, clip and callback, and the callback in force before it (a callback sets
    // how the commands after it draw).
    std::uint64_t header = 0;
    std::uint64_t digest = 0;  // the header and every triangle
    AreaBounds bounds;         // what its pixels can reach: the box of its triangles
    std::vector<DrawnTriangle> triangles;
};

struct DrawnList {
    std::string owner;  // the GUI window that drew it
    std::vector<DrawnCommand> commands;
};

struct FrameDigest {
    AreaBounds display;  // the frame's extent in points
    float scale_x = 1, scale_y = 1;
    std::vector<DrawnList> lists;
};

// The serial of the picture a texture id names now, so that an id the driver hands out again
// for another picture does not read as the same one; 0 where it is not known.
using TextureSerialOf = std::function<std::uint64_t(ImTextureID)>;

FrameDigest digest_of(const ImDrawData& data, const TextureSerialOf& serial_of);

// The areas in which `now` may differ from `before`, as given (overlapping, unrounded);
// nothing when the two cannot be set side by side (other windows, another extent).
std::optional<std::vector<AreaBounds>> changed_areas(const FrameDigest& before, const FrameDigest& now);

// Rounds the areas outward to whole points, cuts them to `display` and joins those that
// overlap, so that none overlaps another and no pixel is drawn twice.
std::vector<AreaBounds> disjoint_areas(std::vector<AreaBounds> areas, AreaBounds display);

// What the window shows, against the frames drawn on it.
class FrameDamage {
public:
    // Beyond these, one whole frame costs less than its parts.
    static constexpr std::size_t MAX_AREAS = 12;
    static constexpr float MAX_SHARE = 0.6f;  // of the window's extent
    // Changes found before they are joined: past these the frame is drawn whole at once.
    static constexpr std::size_t MAX_RAW_AREAS = 8 * MAX_AREAS;

    // The window's picture is not known (first frame, exposed, resized, fonts remade, a
    // frame drawn whole elsewhere): the next frame is drawn whole.
    void invalidate() { shown_.reset(); }
    // For the frame about to be drawn: the areas to draw and show alone (none: nothing
    // changed), or nothing for the whole frame (also where points are not whole pixels). With `only` the frame was asked to change in
    // that area alone, which is what is drawn; what else it changes is kept for the next
    // frame that is not so asked.
    std::optional<std::vector<AreaBounds>> plan(FrameDigest now, const std::optional<AreaBounds>& only);
    // The frame was drawn and shown whole.
    void shown_whole(FrameDigest now);

private:
    std::optional<FrameDigest> shown_;
    std::vector<AreaBounds> owed_;  // changed by frames drawn in one area alone, not yet shown
};

}  // namespace pralune::platform
