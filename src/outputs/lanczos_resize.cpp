#include "outputs/lanczos_resize.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <numbers>
#include <system_error>
#include <thread>
#include <vector>

#include "outputs/weighted_rows.h"
#include "platform/threads.h"

namespace pralune {
namespace {

constexpr double LOBES = 3.0;

double sinc(double x) {
    if (x == 0.0) return 1.0;
    const double a = std::numbers::pi * x;
    return std::sin(a) / a;
}

double lanczos(double x) {
    x = std::fabs(x);
    return x < LOBES ? sinc(x) * sinc(x / LOBES) : 0.0;
}

// The weights of one axis: destination index d sums source indices first[d] ..
// first[d] + span - 1 with weights[d * span + t]; taps past the picture's edge count for
// the edge pixel, and each run sums to 1.
struct LanczosTaps {
    std::vector<std::uint32_t> first;
    std::vector<float> weights;
    std::uint32_t span = 0;
};

LanczosTaps lanczos_taps(std::uint32_t source, std::uint32_t destination) {
    const double ratio = double(source) / double(destination);
    // Shrinking widens the kernel to the source's spacing; growing keeps it at one pixel.
    const double scale = std::max(1.0, ratio);
    const double radius = LOBES * scale;
    LanczosTaps taps;
    taps.span = std::min<std::uint32_t>(source, static_cast<std::uint32_t>(std::ceil(2 * radius)) + 3);
    taps.first.resize(destination);
    taps.weights.assign(std::size_t(destination) * taps.span, 0.0f);
    std::vector<double> run(taps.span);
    for (std::uint32_t d = 0; d < destination; ++d) {
        const double centre = (d + 0.5) * ratio;
        const auto lo = static_cast<std::int64_t>(std::floor(centre - radius));
        const auto hi = static_cast<std::int64_t>(std::ceil(centre + radius));
        const std::int64_t first = std::clamp<std::int64_t>(lo, 0, std::int64_t(source) - taps.span);
        std::fill(run.begin(), run.end(), 0.0);
        double sum = 0;
        for (std::int64_t k = lo; k <= hi; ++k) {
            const double w = lanczos((double(k) + 0.5 - centre) / scale);
            if (w == 0.0) continue;
            const std::int64_t at = std::clamp<std::int64_t>(k, 0, source - 1) - first;
            if (at < 0 || at >= std::int64_t(taps.span)) continue;
            run[std::size_t(at)] += w;
            sum += w;
        }
        taps.first[d] = static_cast<std::uint32_t>(first);
        float* out = &taps.weights[std::size_t(d) * taps.span];
        if (sum == 0.0) {
            out[std::clamp<std::int64_t>(static_cast<std::int64_t>(centre) - first, 0, taps.span - 1)] = 1.0f;
            continue;
        }
        for (std::uint32_t t = 0; t < taps.span; ++t) out[t] = static_cast<float>(run[t] / sum);
    }
    return taps;
}

// sum[i] += w * in[i]: the bulk of the work, compiled once for AVX2 hosts and once for the
// rest and chosen at run time (an ifunc would run before ThreadSanitizer is set up).
using WeightedRowAdd = void (*)(float* sum, const std::uint8_t* in, std::size_t count, float w);

void add_weighted_row(float* sum, const std::uint8_t* in, std::size_t count, float w) {
    for (std::size_t i = 0; i < count; ++i) sum[i] += w * static_cast<float>(in[i]);
}

__attribute__((target("avx2"))) void add_weighted_row_avx2(float* sum, const std::uint8_t* in, std::size_t count,
                                                            float w) {
    for (std::size_t i = 0; i < count; ++i) sum[i] += w * static_cast<float>(in[i]);
}

// One output pixel from `span` float pixels of a summed row, R, G, B and A in one vector.
std::uint32_t column_pixel(const float* p, const float* weights, std::uint32_t span) {
    __m128 acc = _mm_setzero_ps();
    for (std::uint32_t t = 0; t < span; ++t) acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(weights[t]), _mm_loadu_ps(p + 4 * t)));
    const __m128 clamped = _mm_min_ps(_mm_max_ps(_mm_add_ps(acc, _mm_set1_ps(0.5f)), _mm_setzero_ps()), _mm_set1_ps(255.0f));
    const __m128i v = _mm_cvttps_epi32(clamped);
    const __m128i words = _mm_packs_epi32(v, v);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words))) | 0xFF000000u;
}

constexpr std::uint32_t LANCZOS_ROWS_PER_RUN = 16;

// Output rows in runs taken from a shared counter, so that several threads make them at
// once; each keeps its own summed row.
struct LanczosRows {
    const RgbaSource* source;
    const LanczosTaps* rows;
    const LanczosTaps* columns;
    std::uint8_t* out;
    std::uint32_t out_width, out_height;
    std::size_t out_stride;
    std::atomic<std::uint32_t>* next_run;
    WeightedRowAdd add_row;

    void run() const {
        const std::size_t row_floats = std::size_t(source->width) * 4;
        std::vector<float> summed(row_floats);
        for (;;) {
            const std::uint32_t begin = next_run->fetch_add(1) * LANCZOS_ROWS_PER_RUN;
            if (begin >= out_height) return;
            for (std::uint32_t y = begin; y < std::min(out_height, begin + LANCZOS_ROWS_PER_RUN); ++y) row(y, summed);
        }
    }

    // One output row's source rows summed, as floats, then its columns.
    void row(std::uint32_t y, std::vector<float>& summed) const {
        const std::size_t row_floats = summed.size();
        std::fill(summed.begin(), summed.end(), 0.0f);
        const float* wy = &rows->weights[std::size_t(y) * rows->span];
        for (std::uint32_t t = 0; t < rows->span; ++t) {
            if (wy[t] == 0.0f) continue;
            add_row(summed.data(), source->pixels + std::size_t(rows->first[y] + t) * row_floats, row_floats, wy[t]);
        }
        std::uint8_t* o = out + std::size_t(y) * out_stride;
        for (std::uint32_t x = 0; x < out_width; ++x) {
            const std::uint32_t pixel = column_pixel(&summed[std::size_t(columns->first[x]) * 4],
                                                     &columns->weights[std::size_t(x) * columns->span], columns->span);
            std::memcpy(o + std::size_t(x) * 4, &pixel, 4);
        }
    }
};

// Joins the helpers however the calling thread leaves.
struct LanczosHelpers {
    std::vector<std::thread> threads;
    ~LanczosHelpers() {
        for (std::thread& t : threads) t.join();
    }
};

}  // namespace

void resize_lanczos3(const RgbaSource& source, std::uint8_t* out, std::uint32_t out_width, std::uint32_t out_height,
                     std::size_t out_stride, unsigned threads, VectorLevel level) {
    const LanczosTaps rows = lanczos_taps(source.height, out_height);
    const LanczosTaps columns = lanczos_taps(source.width, out_width);
    std::atomic<std::uint32_t> next_run{0};
    const bool avx2 = std::min(level, host_vector_level()) >= VectorLevel::Avx2;
    const WeightedRowAdd add_row = avx2 ? add_weighted_row_avx2 : add_weighted_row;
    const LanczosRows work{&source, &rows, &columns, out, out_width, out_height, out_stride, &next_run, add_row};
    const std::uint32_t runs = (out_height + LANCZOS_ROWS_PER_RUN - 1) / LANCZOS_ROWS_PER_RUN;
    threads = std::clamp(threads, 1u, std::max(runs, 1u));
    LanczosHelpers helpers;
    helpers.threads.reserve(threads - 1);
    for (unsigned i = 1; i < threads; ++i) {
        // A thread that cannot be started leaves its runs to the others.
        try {
            helpers.threads.push_back(platform::spawn_joinable([&work] { work.run(); }));
        } catch (const std::system_error&) {
            break;
        }
    }
    work.run();
}

}  // namespace pralune
