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

GlPixelRect AreaPresent::clip_to_area(ImDrawData& data, AreaBounds area, int drawable_height) {
    const ImVec2 scale = data.FramebufferScale;
    area = AreaBounds{std::floor(area.left), std::floor(area.top), std::ceil(area.right), std::ceil(area.bottom)};
    for (int n = 0; n < data.CmdListsCount; ++n) {
        for (ImDrawCmd& cmd : data.CmdLists[n]->CmdBuffer) {
            if (cmd.UserCallback) continue;
            cmd.ClipRect = ImVec4(std::max(cmd.ClipRect.x, area.left), std::max(cmd.ClipRect.y, area.top),
                                  std::min(cmd.ClipRect.z, area.right), std::min(cmd.ClipRect.w, area.bottom));
        }
    }
    const int left = static_cast<int>((area.left - data.DisplayPos.x) * scale.x);
    const int top = static_cast<int>((area.top - data.DisplayPos.y) * scale.y);
    const int right = static_cast<int>((area.right - data.DisplayPos.x) * scale.x);
    const int bottom = static_cast<int>((area.bottom - data.DisplayPos.y) * scale.y);
    return GlPixelRect{left, drawable_height - bottom, std::max(0, right - left), std::max(0, bottom - top)};
}

void AreaPresent::show(const GlPixelRect& rect) const {
    if (rect.width > 0 && rect.height > 0) copy_.copy(rect);
}

}  // namespace pralune::platform
