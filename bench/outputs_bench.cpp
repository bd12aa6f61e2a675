// Feed pictures at 1920 x 1080 from a landscape page and from an A4 portrait page, each
// beside a plain copy of a canvas of the same size measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "outputs/letterbox.h"
#include "outputs/pen_overlay.h"
#include "outputs/presenter_picture.h"
#include "bench_pictures.h"

namespace pralune {
namespace {

constexpr std::uint32_t kFeedWidth = 1920;
constexpr std::uint32_t kFeedHeight = 1080;

// One plain copy of a feed canvas into a fresh buffer: the floor every picture is measured against.
void copy_canvas(const std::vector<std::uint8_t>& canvas) {
    std::vector<std::uint8_t> copy(canvas.size());
    std::memcpy(copy.data(), canvas.data(), canvas.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
}

const std::vector<std::uint8_t>& canvas() {
    static const std::vector<std::uint8_t> c(std::size_t{kFeedWidth} * kFeedHeight * 4, 17);
    return c;
}

// Times the plain copy right after a benchmark's own loop (median of a few rounds) and
// prints both side by side: "copy_ms" and "x_copy" (how many plain copies one picture costs).
void report_against_plain_copy(benchmark::State& state, double picture_seconds) {
    std::vector<double> rounds;
    for (int round = 0; round < 15; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 10; ++i) copy_canvas(canvas());
        rounds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 10);
    }
    std::nth_element(rounds.begin(), rounds.begin() + rounds.size() / 2, rounds.end());
    const double copy_seconds = rounds[rounds.size() / 2];
    state.counters["copy_ms"] = copy_seconds * 1e3;
    state.counters["x_copy"] = picture_seconds / copy_seconds;
}

// Runs `picture` in the benchmark loop, then the plain copy beside it.
template <class Fn>
void measure(benchmark::State& state, Fn picture) {
    const auto start = std::chrono::steady_clock::now();
    std::int64_t n = 0;
    for (auto _ : state) {
        picture();
        ++n;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    report_against_plain_copy(state, seconds / static_cast<double>(std::max<std::int64_t>(n, 1)));
}

void PlainCanvasCopy(benchmark::State& state) {
    measure(state, [] { copy_canvas(canvas()); });
}

void Letterbox(benchmark::State& state, const PageImage& source, ResizeFilter filter) {
    const SegmentStepping stepping =
        filter == ResizeFilter::NearestNeighbour ? SegmentStepping::FloatEnds : SegmentStepping::IntegerEnds;
    // Each picture is built into the canvas the previous one left, as the NDI sender does.
    std::vector<std::uint8_t> spare;
    measure(state, [&] {
        auto picture = letterbox_picture(source, kFeedWidth, kFeedHeight, filter, "bad", std::move(spare));
        burn_pen_overlay(picture->canvas, kFeedWidth, kFeedHeight, picture->rect, strokes(), SlidePoint{0.5f, 0.5f},
                         stepping, kNdiOverlayColour);
        benchmark::DoNotOptimize(picture->canvas.data());
        spare = std::move(picture->canvas);
    });
}

// Each picture is made in the pixels of the one before, as the feed driver does.
void presenter_pictures(benchmark::State& state, const PageImage& source, unsigned threads) {
    std::vector<std::uint8_t> spare;
    measure(state, [&] {
        auto picture = compose_presenter_feed(kFeedWidth, kFeedHeight, source, &source, threads, std::move(spare));
        benchmark::DoNotOptimize(picture->pixels.data());
        spare = std::move(picture->pixels);
    });
}

void Presenter(benchmark::State& state, const PageImage& source) { presenter_pictures(state, source, presenter_threads()); }

void PresenterOneThread(benchmark::State& state, const PageImage& source) { presenter_pictures(state, source, 1); }

BENCHMARK(PlainCanvasCopy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Letterbox, landscape_nearest, landscape(), ResizeFilter::NearestNeighbour)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Letterbox, portrait_nearest, portrait(), ResizeFilter::NearestNeighbour)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Letterbox, landscape_triangle, landscape(), ResizeFilter::Triangle)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Letterbox, portrait_triangle, portrait(), ResizeFilter::Triangle)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Presenter, landscape, landscape())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Presenter, portrait, portrait())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PresenterOneThread, landscape, landscape())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PresenterOneThread, portrait, portrait())->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pralune
