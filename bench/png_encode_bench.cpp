// PNG encode and decode of a full-HD picture, the size of a thumbnail helper's largest output.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/png_codec.h"

namespace {

std::vector<std::uint8_t> slide_like_pixels(std::uint32_t width, std::uint32_t height) {
    // White with dark text-like strokes: what a rendered slide mostly holds.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 255);
    for (std::uint32_t y = 0; y < height; y += 7) {
        // The start shifts from row to row so the strokes do not line up in columns: row 0 starts
        // at x = 0, row 7 at 91 % 17 = 6, then every fifth pixel.
        for (std::uint32_t x = (y * 13) % 17; x < width; x += 5) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            // Alpha keeps its 255, so the strokes are opaque.
            p[0] = p[1] = p[2] = 20;
        }
    }
    return rgba;
}

void BM_EncodePng(benchmark::State& state) {
    const auto width = static_cast<std::uint32_t>(state.range(0));
    // Integer 16:9 height: 1920 gives 1080, and 360 gives 202.
    const std::uint32_t height = width * 9 / 16;
    const auto rgba = slide_like_pixels(width, height);
    // The picture is built once before the loop, so only encoding is timed.
    for (auto _ : state) benchmark::DoNotOptimize(pralune::platform::encode_png_rgba(rgba, width, height));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodePng)->Arg(360)->Arg(1920)->Unit(benchmark::kMillisecond);

void BM_DecodePng(benchmark::State& state) {
    const auto width = static_cast<std::uint32_t>(state.range(0));
    const std::uint32_t height = width * 9 / 16;
    // Encoded once up front, so the loop times decoding alone, on the same picture that
    // BM_EncodePng uses.
    const auto png = pralune::platform::encode_png_rgba(slide_like_pixels(width, height), width, height).value();
    for (auto _ : state) benchmark::DoNotOptimize(pralune::platform::decode_png_rgba(png));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodePng)->Arg(360)->Arg(1920)->Unit(benchmark::kMillisecond);

}  // namespace
