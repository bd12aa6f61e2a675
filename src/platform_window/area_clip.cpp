#include "platform_window/area_clip.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace pralune::platform {

namespace {

// The box of the vertices a command draws, one point wider on each side (a pixel whose centre
// a triangle misses can still take its edge's coverage).
AreaBounds vertex_box(const ImDrawList& list, const ImDrawCmd& cmd) {
    AreaBounds box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    const unsigned end = std::min<unsigned>(cmd.IdxOffset + cmd.ElemCount, static_cast<unsigned>(list.IdxBuffer.Size));
    for (unsigned i = cmd.IdxOffset; i < end; ++i) {
        const unsigned at = cmd.VtxOffset + list.IdxBuffer[static_cast<int>(i)];
        if (at >= static_cast<unsigned>(list.VtxBuffer.Size)) continue;
        const ImVec2 p = list.VtxBuffer[static_cast<int>(at)].pos;
        box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x), std::max(box.bottom, p.y)};
    }
    return {std::floor(box.left) - 1, std::floor(box.top) - 1, std::ceil(box.right) + 1, std::ceil(box.bottom) + 1};
}

}  // namespace

AreaBounds area_of(const GlPixelRect& pixels, ImVec2 offset, int drawable_height) {
    const float left = static_cast<float>(pixels.x) + offset.x;
    const float top = static_cast<float>(drawable_height - pixels.y - pixels.height) + offset.y;
    return {left, top, left + static_cast<float>(pixels.width), top + static_cast<float>(pixels.height)};
}

// A part of the frame cut from this box draws the same pixels as the whole frame does there.
AreaBounds scissored_box(const ImVec4& clip, ImVec2 offset, int drawable_height) {
    const float min_x = clip.x - offset.x, min_y = clip.y - offset.y;
    const float max_x = clip.z - offset.x, max_y = clip.w - offset.y;
    const int x = static_cast<int>(min_x);
    const int y = static_cast<int>(static_cast<float>(drawable_height) - max_y);
    const int width = static_cast<int>(max_x - min_x), height = static_cast<int>(max_y - min_y);
    return {static_cast<float>(x) + offset.x, static_cast<float>(drawable_height - y - height) + offset.y,
            static_cast<float>(x + width) + offset.x, static_cast<float>(drawable_height - y) + offset.y};
}

std::vector<GlPixelRect> clip_to_areas(ImDrawData& data, const std::vector<AreaBounds>& areas, int drawable_height) {
    const ImVec2 scale = data.FramebufferScale;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        ImVector<ImDrawCmd>& commands = data.CmdLists[n]->CmdBuffer;
        ImVector<ImDrawCmd> cut;
        cut.reserve(commands.Size);
        for (const ImDrawCmd& cmd : commands) {
            if (cmd.UserCallback) {
                cut.push_back(cmd);
                continue;
            }
            if (!(cmd.ClipRect.z > cmd.ClipRect.x) || !(cmd.ClipRect.w > cmd.ClipRect.y)) continue;  // drawn nowhere
            const AreaBounds clip = scissored_box(cmd.ClipRect, data.DisplayPos, drawable_height);
            // Each draw costs the renderer its setup and all its vertices, even where nothing
            // of it lands in the area: a command is drawn only in the areas its vertices reach.
            const AreaBounds reach = vertex_box(list, cmd);
            for (const AreaBounds& area : areas) {
                ImDrawCmd part = cmd;
                part.ClipRect = ImVec4(std::max({clip.left, area.left, reach.left}), std::max({clip.top, area.top, reach.top}),
                                       std::min({clip.right, area.right, reach.right}),
                                       std::min({clip.bottom, area.bottom, reach.bottom}));
                if (part.ClipRect.z > part.ClipRect.x && part.ClipRect.w > part.ClipRect.y) cut.push_back(part);
            }
        }
        commands.swap(cut);
    }
    std::vector<GlPixelRect> rects;
    rects.reserve(areas.size());
    for (const AreaBounds& area : areas) {
        const int left = static_cast<int>(std::lround((area.left - data.DisplayPos.x) * scale.x));
        const int top = static_cast<int>(std::lround((area.top - data.DisplayPos.y) * scale.y));
        const int right = static_cast<int>(std::lround((area.right - data.DisplayPos.x) * scale.x));
        const int bottom = static_cast<int>(std::lround((area.bottom - data.DisplayPos.y) * scale.y));
        rects.push_back(GlPixelRect{left, drawable_height - bottom, std::max(0, right - left), std::max(0, bottom - top)});
    }
    return rects;
}

}  // namespace pralune::platform
