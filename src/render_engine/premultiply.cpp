#include "render_engine/premultiply.h"

#include <array>
#include <cmath>

namespace pralune {
namespace {

double srgb_to_linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double linear_to_srgb(double l) { return l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055; }

const std::array<double, 256>& linear_table() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) t[i] = srgb_to_linear(i / 255.0);
        return t;
    }();
    return table;
}

}  // namespace

void premultiply_rgba(std::span<std::uint8_t> rgba) {
    const auto& linear = linear_table();
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const std::uint8_t alpha = rgba[i + 3];
        if (alpha == 255) continue;
        for (std::size_t c = 0; c < 3; ++c) {
            const double scaled = linear[rgba[i + c]] * (alpha / 255.0);
            rgba[i + c] = alpha == 0 ? 0 : static_cast<std::uint8_t>(std::lround(linear_to_srgb(scaled) * 255.0));
        }
    }
}

}  // namespace pralune
