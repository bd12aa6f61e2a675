#pragma once
// What one GUI window drew in the last rendered frame: where the vertices of a colour lie.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <optional>

#include "ui/colors.h"

namespace pralune::test {

struct DrawnArea {
    ImVec2 min, max;
    float centre_x() const { return (min.x + max.x) / 2; }
    float centre_y() const { return (min.y + max.y) / 2; }
};

// The bounding box of the vertices of `window` drawn in `colour` (as the GUI draws it),
// counting only those inside `within` when it is given.
inline std::optional<DrawnArea> drawn_in(const char* window, ImU32 wanted,
                                         std::optional<DrawnArea> within = std::nullopt) {
    ImGuiWindow* w = ImGui::FindWindowByName(window);
    if (!w || !w->DrawList) return std::nullopt;
    std::optional<DrawnArea> area;
    for (const ImDrawVert& v : w->DrawList->VtxBuffer) {
        if (v.col != wanted) continue;
        if (within && (v.pos.x < within->min.x || v.pos.x > within->max.x || v.pos.y < within->min.y ||
                       v.pos.y > within->max.y)) {
            continue;
        }
        if (!area) area = DrawnArea{v.pos, v.pos};
        area->min = ImVec2(std::min(area->min.x, v.pos.x), std::min(area->min.y, v.pos.y));
        area->max = ImVec2(std::max(area->max.x, v.pos.x), std::max(area->max.y, v.pos.y));
    }
    return area;
}
inline std::optional<DrawnArea> drawn_in(const char* window, ui::Rgba colour,
                                         std::optional<DrawnArea> within = std::nullopt) {
    return drawn_in(window, ui::to_u32(colour), within);
}

// Whether `window` drew with the texture of GUI id `texture` in the last rendered frame.
inline bool draws_texture(const char* window, void* texture) {
    ImGuiWindow* w = ImGui::FindWindowByName(window);
    if (!w || !w->DrawList) return false;
    for (const ImDrawCmd& cmd : w->DrawList->CmdBuffer) {
        if (cmd.ElemCount > 0 && cmd.TextureId == texture) return true;
    }
    return false;
}

}  // namespace pralune::test
