#pragma once
// Interface colours are written as the stored premultiplied bytes R, G, B, A; the GUI's
// renderer blends straight alpha, so they are converted where they are handed to it.
#include <imgui.h>

#include <algorithm>
#include <cstdint>

namespace pralune::ui {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

constexpr Rgba rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) { return Rgba{r, g, b, a}; }

// `top` laid over `bottom`, both premultiplied. A stroke whose colour channels pass its alpha
// adds light that straight alpha cannot carry, so it is laid over the fill it lies on first.
constexpr Rgba over(Rgba top, Rgba bottom) {
    auto mix = [&](std::uint8_t t, std::uint8_t b) {
        return static_cast<std::uint8_t>(std::min(255, t + (b * (255 - top.a) + 127) / 255));
    };
    return Rgba{mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), mix(top.a, bottom.a)};
}

// The straight-alpha colour the GUI draws with.
inline ImVec4 to_vec4(Rgba c) {
    if (c.a == 0) return ImVec4(0, 0, 0, 0);
    const float a = c.a / 255.0f;
    auto channel = [&](std::uint8_t v) { return std::min(1.0f, v / 255.0f / a); };
    return ImVec4(channel(c.r), channel(c.g), channel(c.b), a);
}
inline ImU32 to_u32(Rgba c) { return ImGui::ColorConvertFloat4ToU32(to_vec4(c)); }

// The palette the dark panels share.
inline constexpr Rgba LIGHT = rgba(235, 245, 242, 255);  // text
inline constexpr Rgba MUTED = rgba(160, 176, 174, 255);  // secondary text
inline constexpr Rgba TEAL = rgba(31, 196, 181, 255);
inline constexpr Rgba AMBER = rgba(226, 185, 86, 255);

}  // namespace pralune::ui
