/*
 * Narrows a frame's draw commands to chosen areas and copies finished rectangles to the window.
 * Clipping rewrites the draw data in place, so it comes before rendering; the rectangles it
 * returns are what show() takes once the back buffer holds the result.
 */
#include "platform_window/area_present.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace pralune::platform {

std::optional<AreaPresent> AreaPresent::for_window(SDL_Window* window) {
    auto copy = SubBufferCopy::for_window(window);
    if (!copy) return std::nullopt;
    return AreaPresent(*copy);
}

std::vector<GlPixelRect> AreaPresent::clip_to_areas(ImDrawData& data, const std::vector<AreaBounds>& areas,
                                                   int drawable_height) {
    const ImVec2 scale = data.FramebufferScale;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        ImVector<ImDrawCmd>& commands = data.CmdLists[n]->CmdBuffer;
        ImVector<ImDrawCmd> cut;
        cut.reserve(commands.Size);
        for (const ImDrawCmd& cmd : commands) {
            // Callbacks carry no clipped drawing of their own, so they are kept once, in their
            // place among the commands.
            if (cmd.UserCallback) {
                cut.push_back(cmd);
                continue;
            }
            // One copy per area touched: areas that overlap would have their shared part drawn
            // twice, which shows with blended colours.
            for (const AreaBounds& area : areas) {
                ImDrawCmd part = cmd;
                part.ClipRect = ImVec4(std::max(cmd.ClipRect.x, area.left), std::max(cmd.ClipRect.y, area.top),
                                       std::min(cmd.ClipRect.z, area.right), std::min(cmd.ClipRect.w, area.bottom));
                // An empty intersection is dropped, so a command outside all areas disappears.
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
        // Areas count down from the top, the rectangle up from the bottom: at scale 1 and height
        // 1080, top 100 and bottom 300 give y 780, height 200.
        rects.push_back(GlPixelRect{left, drawable_height - bottom, std::max(0, right - left), std::max(0, bottom - top)});
    }
    return rects;
}

void AreaPresent::show(const GlPixelRect& rect) const {
    if (rect.width > 0 && rect.height > 0) copy_.copy(rect);
}

}  // namespace pralune::platform
