#pragma once
// The pages and pen strokes the feed benchmarks draw with.
#include <cstdint>
#include <vector>

#include "controller/pen_stroke.h"
#include "render_engine/page_image.h"

namespace pralune {

inline PageImage bench_page(std::uint32_t w, std::uint32_t h) {
    PageImage p;
    p.width = w;
    p.height = h;
    p.pixels.resize(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    return p;
}

inline const PageImage& landscape() {
    static const PageImage p = bench_page(1920, 1080);
    return p;
}

inline const PageImage& portrait() {
    static const PageImage p = bench_page(1920, 2716);  // A4 at 1920 pixels wide
    return p;
}

// A few strokes and the laser, as an operator leaves them on a slide.
inline const std::vector<PenStroke>& strokes() {
    static const std::vector<PenStroke> s = [] {
        std::vector<PenStroke> list;
        for (int n = 0; n < 8; ++n) {
            PenStroke stroke;
            for (int k = 0; k <= 40; ++k) {
                stroke.points.push_back({0.1f + 0.02f * k, 0.1f + 0.1f * n + 0.01f * (k % 5)});
            }
            list.push_back(stroke);
        }
        return list;
    }();
    return s;
}

}  // namespace pralune
