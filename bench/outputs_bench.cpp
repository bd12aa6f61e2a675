// Feed pictures at 1920 x 1080 from a landscape page and from an A4 portrait page, each
// beside a plain copy of a canvas of the same size measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "outputs/letterbox.h"
#include "outputs/pen_overlay.h"
#include "outputs/presenter_picture.h"

namespace pralune {
namespace {

constexpr std::uint32_t kFeedWidth = 1920;
constexpr std::uint32_t kFeedHeight = 1080;

PageImage page(std::uint32_t w, std::uint32_t h) {
    PageImage p;
    p.width = w;
    p.height = h;
    p.pixels.resize(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    return p;
}

const PageImage& landscape() {
    static const PageImage p = page(1920, 1080);
    return p;
}

const PageImage& portrait() {
    static const PageImage p = page(1920, 2716);  // A4 at 1920 pixels wide
    return p;
}

// A few strokes and the laser, as an operator leaves them on a slide.
const std::vector<PenStroke>& strokes() {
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

void PlainCanvasCopy(benchmark::State& state) {
    const std::vector<std::uint8_t> canvas(std::size_t{kFeedWidth} * kFeedHeight * 4, 17);
    for (auto _ : state) {
        std::vector<std::uint8_t> copy(canvas.size());
        std::memcpy(copy.data(), canvas.data(), canvas.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

void Letterbox(benchmark::State& state, const PageImage& source, ResizeFilter filter) {
    const SegmentStepping stepping =
        filter == ResizeFilter::NearestNeighbour ? SegmentStepping::FloatEnds : SegmentStepping::IntegerEnds;
    for (auto _ : state) {
        auto picture = letterbox_picture(source, kFeedWidth, kFeedHeight, filter, "bad");
        burn_pen_overlay(picture->canvas, kFeedWidth, kFeedHeight, picture->rect, strokes(), SlidePoint{0.5f, 0.5f},
                         stepping, kNdiOverlayColour);
        benchmark::DoNotOptimize(picture->canvas.data());
    }
}

void Presenter(benchmark::State& state, const PageImage& source) {
    for (auto _ : state) {
        auto picture = compose_presenter_feed(kFeedWidth, kFeedHeight, source, &source);
        benchmark::DoNotOptimize(picture->pixels.data());
    }
}

BENCHMARK(PlainCanvasCopy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Letterbox, landscape_nearest, landscape(), ResizeFilter::NearestNeighbour)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Letterbox, portrait_nearest, portrait(), ResizeFilter::NearestNeighbour)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Letterbox, landscape_triangle, landscape(), ResizeFilter::Triangle)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Letterbox, portrait_triangle, portrait(), ResizeFilter::Triangle)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Presenter, landscape, landscape())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Presenter, portrait, portrait())->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pralune
