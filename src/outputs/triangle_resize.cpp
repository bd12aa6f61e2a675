#include "outputs/triangle_resize.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <vector>

#include "outputs/picture_pixels.h"
#include "outputs/weighted_rows.h"

namespace pralune {
namespace {

// Tent weights of one axis: for each destination index, a run of source indices from
// `first[d]` with `weights[d * span + t]`, normalised to sum 1 (unused tail weights are 0).
struct AxisTaps {
    std::vector<std::uint32_t> first;
    std::vector<float> weights;
    std::uint32_t span = 0;
};

AxisTaps tent_taps(std::uint32_t source, std::uint32_t destination) {
    const float ratio = static_cast<float>(source) / static_cast<float>(destination);
    const float radius = std::max(1.0f, ratio);
    // Source pixel k has its centre at k + 0.5 and weighs 1 - distance / radius; only the
    // pixels with a positive weight are kept, the widest run sets the span.
    std::vector<std::uint32_t> first(destination), count(destination);
    std::vector<float> runs;
    runs.reserve(std::size_t{destination} * (static_cast<std::size_t>(radius * 2.0f) + 2));
    std::vector<std::size_t> run_start(destination);
    std::uint32_t span = 1;
    for (std::uint32_t d = 0; d < destination; ++d) {
        const float centre = (static_cast<float>(d) + 0.5f) * ratio;
        const std::int64_t lo = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(centre - radius - 0.5f)));
        const std::int64_t hi =
            std::min<std::int64_t>(source - 1, static_cast<std::int64_t>(std::ceil(centre + radius - 0.5f)));
        run_start[d] = runs.size();
        float sum = 0.0f;
        for (std::int64_t k = lo; k <= hi; ++k) {
            const float weight = 1.0f - std::fabs(static_cast<float>(k) + 0.5f - centre) / radius;
            if (weight <= 0.0f) {
                if (count[d] == 0) continue;
                break;
            }
            if (count[d] == 0) first[d] = static_cast<std::uint32_t>(k);
            runs.push_back(weight);
            sum += weight;
            ++count[d];
        }
        if (count[d] == 0) {
            // Cannot happen for a tent of radius >= 1; keep the picture defined all the same.
            first[d] = static_cast<std::uint32_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(centre), 0, source - 1));
            runs.push_back(1.0f);
            sum = 1.0f;
            count[d] = 1;
        }
        for (std::uint32_t t = 0; t < count[d]; ++t) runs[run_start[d] + t] /= sum;
        span = std::max(span, count[d]);
    }
    AxisTaps taps;
    taps.span = span;
    taps.first = std::move(first);
    taps.weights.assign(std::size_t{destination} * span, 0.0f);
    for (std::uint32_t d = 0; d < destination; ++d) {
        std::copy_n(runs.begin() + static_cast<std::ptrdiff_t>(run_start[d]), count[d],
                    taps.weights.begin() + static_cast<std::ptrdiff_t>(std::size_t{d} * span));
    }
    return taps;
}

// Per output pixel the column taps are summed in float, tap by tap, and rounded half up;
// the AVX2 and SSE2 paths do exactly those operations per lane (no fused multiply-add), so
// they give the same bytes. The saturating packs limit to 0..255 just as clamping before
// the rounding would.

// The horizontal weights laid out for pixel pairs: for pair q and tap t, eight floats,
// the weight of pixel 2q four times, then that of pixel 2q + 1 four times. An odd last
// pixel gets a pair of its own with zero weights for the missing one.
std::vector<float> pair_layout(const AxisTaps& taps, std::uint32_t out_width) {
    const std::uint32_t span = taps.span;
    const std::uint32_t pairs = (out_width + 1) / 2;
    std::vector<float> paired(std::size_t{pairs} * span * 8, 0.0f);
    for (std::uint32_t x = 0; x < out_width; ++x) {
        for (std::uint32_t t = 0; t < span; ++t) {
            float* lanes = paired.data() + (std::size_t{x / 2} * span + t) * 8 + (x % 2) * 4;
            for (int k = 0; k < 4; ++k) lanes[k] = taps.weights[std::size_t{x} * span + t];
        }
    }
    return paired;
}

inline std::uint32_t order_pixel(std::uint32_t v, PixelOrder order) {
    return order == PixelOrder::Bgrx ? rgba_to_bgrx(v) : v | 0xFF000000u;
}

// The columns of one output row: `row` holds the row's source pixels as floats followed
// by at least `span` zero pixels, so every tap run can be read whole.
struct ColumnPlan {
    std::vector<std::uint32_t> offsets;  // first source float of each output pixel
    std::vector<float> paired;           // pair_layout
    std::uint32_t span = 0;
    std::uint32_t width = 0;
};

// One output pixel, its four channels in one vector.
inline std::uint32_t one_pixel_sse2(const float* row, const ColumnPlan& plan, std::uint32_t x) {
    const float* w = plan.paired.data() + std::size_t{x / 2} * plan.span * 8 + (x % 2) * 4;
    const float* p = row + plan.offsets[x];
    __m128 sum = _mm_setzero_ps();
    for (std::uint32_t t = 0; t < plan.span; ++t) {
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(w + t * 8), _mm_loadu_ps(p + t * 4)));
    }
    const __m128i v = _mm_cvttps_epi32(_mm_add_ps(sum, _mm_set1_ps(0.5f)));
    const __m128i words = _mm_packs_epi32(v, v);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

// The kernels below write output pixels begin..end-1; `begin` is a multiple of 8, and
// every pixel but the row's last few is written in groups (of 4 or 8).
template <PixelOrder kOrder, std::uint32_t kSpan>
void columns_sse2(const float* __restrict row, const ColumnPlan& plan, std::uint8_t* __restrict out,
                  std::uint32_t begin, std::uint32_t end) {
    const std::uint32_t span = kSpan != 0 ? kSpan : plan.span;
    const __m128 half = _mm_set1_ps(0.5f);
    std::uint32_t x = begin;
    for (; x + 4 <= end; x += 4) {
        const float* w = plan.paired.data() + std::size_t{x / 2} * span * 8;
        const float* p0 = row + plan.offsets[x];
        const float* p1 = row + plan.offsets[x + 1];
        const float* p2 = row + plan.offsets[x + 2];
        const float* p3 = row + plan.offsets[x + 3];
        __m128 s0 = _mm_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
#pragma GCC unroll 16
        for (std::uint32_t t = 0; t < span; ++t) {
            s0 = _mm_add_ps(s0, _mm_mul_ps(_mm_loadu_ps(w + t * 8), _mm_loadu_ps(p0 + t * 4)));
            s1 = _mm_add_ps(s1, _mm_mul_ps(_mm_loadu_ps(w + t * 8 + 4), _mm_loadu_ps(p1 + t * 4)));
            s2 = _mm_add_ps(s2, _mm_mul_ps(_mm_loadu_ps(w + (span + t) * 8), _mm_loadu_ps(p2 + t * 4)));
            s3 = _mm_add_ps(s3, _mm_mul_ps(_mm_loadu_ps(w + (span + t) * 8 + 4), _mm_loadu_ps(p3 + t * 4)));
        }
        const __m128i a = _mm_packs_epi32(_mm_cvttps_epi32(_mm_add_ps(s0, half)), _mm_cvttps_epi32(_mm_add_ps(s1, half)));
        const __m128i b = _mm_packs_epi32(_mm_cvttps_epi32(_mm_add_ps(s2, half)), _mm_cvttps_epi32(_mm_add_ps(s3, half)));
        __m128i v = _mm_packus_epi16(a, b);
        if constexpr (kOrder == PixelOrder::Bgrx) {
            const __m128i low = _mm_set1_epi32(0xFF), green = _mm_set1_epi32(0xFF00);
            v = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_and_si128(v, low), 16), _mm_and_si128(v, green)),
                             _mm_and_si128(_mm_srli_epi32(v, 16), low));
        }
        v = _mm_or_si128(v, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + std::size_t{x} * 4), v);
    }
    for (; x < end; ++x) store_pixel(out + std::size_t{x} * 4, order_pixel(one_pixel_sse2(row, plan, x), kOrder));
}

// Two pixels of four floats side by side.
__attribute__((target("avx2"), always_inline)) inline __m256 two(const float* a, const float* b) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(a)), _mm_loadu_ps(b), 1);
}

template <PixelOrder kOrder, std::uint32_t kSpan>
__attribute__((target("avx2"))) void columns_avx2(const float* __restrict row, const ColumnPlan& plan,
                                                  std::uint8_t* __restrict out, std::uint32_t begin,
                                                  std::uint32_t end) {
    const std::uint32_t span = kSpan != 0 ? kSpan : plan.span;
    const __m256 half = _mm256_set1_ps(0.5f);
    // After the packs the pixels stand in the order 0, 2, 4, 6, 1, 3, 5, 7.
    const __m256i unshuffle = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i swap = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0, 3, 6, 5, 4, 7,
                                          10, 9, 8, 11, 14, 13, 12, 15);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    std::uint32_t x = begin;
    for (; x + 8 <= end; x += 8) {
        const float* w = plan.paired.data() + std::size_t{x / 2} * span * 8;
        const std::uint32_t* at = plan.offsets.data() + x;
        const float *p0 = row + at[0], *p1 = row + at[1], *p2 = row + at[2], *p3 = row + at[3];
        const float *p4 = row + at[4], *p5 = row + at[5], *p6 = row + at[6], *p7 = row + at[7];
        __m256 s0 = _mm256_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
#pragma GCC unroll 16
        for (std::uint32_t t = 0; t < span; ++t) {
            s0 = _mm256_add_ps(s0, _mm256_mul_ps(_mm256_loadu_ps(w + t * 8), two(p0 + t * 4, p1 + t * 4)));
            s1 = _mm256_add_ps(s1, _mm256_mul_ps(_mm256_loadu_ps(w + (span + t) * 8), two(p2 + t * 4, p3 + t * 4)));
            s2 = _mm256_add_ps(s2, _mm256_mul_ps(_mm256_loadu_ps(w + (2 * span + t) * 8), two(p4 + t * 4, p5 + t * 4)));
            s3 = _mm256_add_ps(s3, _mm256_mul_ps(_mm256_loadu_ps(w + (3 * span + t) * 8), two(p6 + t * 4, p7 + t * 4)));
        }
        const __m256i a = _mm256_packs_epi32(_mm256_cvttps_epi32(_mm256_add_ps(s0, half)),
                                             _mm256_cvttps_epi32(_mm256_add_ps(s1, half)));
        const __m256i b = _mm256_packs_epi32(_mm256_cvttps_epi32(_mm256_add_ps(s2, half)),
                                             _mm256_cvttps_epi32(_mm256_add_ps(s3, half)));
        __m256i v = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b), unshuffle);
        if constexpr (kOrder == PixelOrder::Bgrx) v = _mm256_shuffle_epi8(v, swap);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + std::size_t{x} * 4), _mm256_or_si256(v, alpha));
    }
    for (; x < end; ++x) store_pixel(out + std::size_t{x} * 4, order_pixel(one_pixel_sse2(row, plan, x), kOrder));
}

using ColumnPass = void (*)(const float*, const ColumnPlan&, std::uint8_t*, std::uint32_t, std::uint32_t);

// Short tap runs get a kernel each with the taps unrolled; longer ones share one.
template <PixelOrder kOrder>
ColumnPass column_pass(std::uint32_t span, bool avx2) {
    switch (span) {
#define PRALUNE_SPAN(n) \
    case n: return avx2 ? columns_avx2<kOrder, n> : columns_sse2<kOrder, n>;
        PRALUNE_SPAN(1) PRALUNE_SPAN(2) PRALUNE_SPAN(3) PRALUNE_SPAN(4) PRALUNE_SPAN(5)
        PRALUNE_SPAN(6) PRALUNE_SPAN(7) PRALUNE_SPAN(8) PRALUNE_SPAN(9) PRALUNE_SPAN(10)
#undef PRALUNE_SPAN
        default: return avx2 ? columns_avx2<kOrder, 0> : columns_sse2<kOrder, 0>;
    }
}

// The vertical taps of one output row in fixed point, summing to exactly one so that a
// flat picture stays flat, packed two rows at a time (an odd count padded with a zero
// weight on the last row). Gives the number of pairs.
std::uint32_t fixed_point_pairs(const float* w, std::uint32_t taps, std::int16_t* fixed, const std::uint8_t** rows,
                                std::int32_t* pairs) {
    std::int32_t sum = 0;
    std::uint32_t largest = 0;
    for (std::uint32_t t = 0; t < taps; ++t) {
        fixed[t] = static_cast<std::int16_t>(std::lround(w[t] * static_cast<float>(kRowWeightOne)));
        sum += fixed[t];
        if (fixed[t] > fixed[largest]) largest = t;
    }
    fixed[largest] = static_cast<std::int16_t>(fixed[largest] + (kRowWeightOne - sum));
    if (taps % 2 != 0) rows[taps] = rows[taps - 1];
    const std::uint32_t count = (taps + 1) / 2;
    for (std::uint32_t p = 0; p < count; ++p) {
        pairs[p] = row_weight_pair(fixed[2 * p], 2 * p + 1 < taps ? fixed[2 * p + 1] : std::int16_t{0});
    }
    return count;
}

}  // namespace

// The vertical pass runs over this many source floats at a time, and the column pass
// follows it over the output pixels the block completes: the floats are read back while
// they are still in the first-level cache.
constexpr std::size_t kBlockFloats = 1024;

// What a resize reads and never changes, shared by the copies of one TriangleRows.
struct TriangleRows::Layout {
    RgbaSource source;
    AxisTaps rows;
    ColumnPlan plan;
    ColumnPass columns = nullptr;
    VectorLevel level;
    std::size_t values = 0;                 // floats in one source row
    std::vector<std::uint32_t> block_ends;  // output pixels finished after each block
};

// What making one row writes.
struct TriangleRows::State {
    explicit State(const Layout& layout)
        : line(layout.values + std::size_t{layout.plan.span} * 4, 0.0f),
          tap_rows(layout.rows.span + 1),
          block_rows(layout.rows.span + 1),
          fixed_weights(layout.rows.span),
          pair_weights(layout.rows.span / 2 + 1) {}

    std::vector<float> line;  // zero pixels past the row's end: tap runs at the right edge are read whole
    std::vector<const std::uint8_t*> tap_rows, block_rows;
    std::vector<std::int16_t> fixed_weights;
    std::vector<std::int32_t> pair_weights;
    std::uint32_t fetched = 0;  // source rows below this one were asked ahead
};

TriangleRows::TriangleRows(const RgbaSource& source, std::uint32_t out_width, std::uint32_t out_height,
                           PixelOrder order, VectorLevel level) {
    auto layout = std::make_shared<Layout>();
    Layout& s = *layout;
    s.source = source;
    s.level = std::min(level, host_vector_level());
    s.rows = tent_taps(source.height, out_height);
    const AxisTaps cols = tent_taps(source.width, out_width);
    s.plan.span = cols.span;
    s.plan.width = out_width;
    s.plan.paired = pair_layout(cols, out_width);
    s.plan.offsets.resize(out_width);
    for (std::uint32_t x = 0; x < out_width; ++x) s.plan.offsets[x] = cols.first[x] * 4;
    const bool avx2 = s.level >= VectorLevel::Avx2;
    s.columns = order == PixelOrder::Bgrx ? column_pass<PixelOrder::Bgrx>(cols.span, avx2)
                                          : column_pass<PixelOrder::RgbOpaque>(cols.span, avx2);
    s.values = std::size_t{source.width} * 4;
    // Pixels whose taps end inside the blocks done, in whole groups of 8; the last block
    // finishes the row (its tail reads the zeros past the end).
    const std::uint32_t reach = s.plan.span * 4;
    std::uint32_t end = 0;
    for (std::size_t done = kBlockFloats; done < s.values; done += kBlockFloats) {
        while (end < out_width && s.plan.offsets[end] + reach <= done) ++end;
        s.block_ends.push_back(end & ~std::uint32_t{7});
    }
    s.block_ends.push_back(out_width);
    state_ = std::make_unique<State>(s);
    layout_ = std::move(layout);
}

TriangleRows::TriangleRows(const TriangleRows& other)
    : layout_(other.layout_), state_(std::make_unique<State>(*other.layout_)) {}

TriangleRows::~TriangleRows() = default;
TriangleRows::TriangleRows(TriangleRows&&) noexcept = default;
TriangleRows& TriangleRows::operator=(TriangleRows&&) noexcept = default;

void TriangleRows::row(std::uint32_t y, std::uint8_t* out) {
    const Layout& l = *layout_;
    State& s = *state_;
    const AxisTaps& rows = l.rows;
    const std::uint32_t out_height = static_cast<std::uint32_t>(rows.first.size());
    const std::uint32_t first = rows.first[y];
    const float* w = rows.weights.data() + std::size_t{y} * rows.span;
    std::uint32_t taps = 0;
    while (taps < rows.span && first + taps < l.source.height && (taps == 0 || w[taps] != 0.0f)) {
        s.tap_rows[taps] = l.source.pixels + std::size_t{first + taps} * l.values;
        ++taps;
    }
    const std::uint32_t pairs = fixed_point_pairs(w, taps, s.fixed_weights.data(), s.tap_rows.data(), s.pair_weights.data());
    // The source rows the next output row adds are fetched ahead block by block: rows are
    // taken a few at a time, a pattern the hardware prefetch does not follow across row
    // ends. Spread over the blocks and aimed at the second-level cache, the requests do
    // not queue up in front of the loads the current row needs.
    const std::uint32_t ahead_begin = std::max(s.fetched, first + taps);
    const std::uint32_t ahead_end =
        std::min<std::uint32_t>(l.source.height, (y + 1 < out_height ? rows.first[y + 1] : first) + rows.span);
    const std::uint32_t row_count = 2 * pairs;
    std::uint32_t x = 0;
    for (std::size_t start = 0, block = 0; start < l.values; start += kBlockFloats, ++block) {
        const std::size_t count = std::min(kBlockFloats, l.values - start);
        for (std::uint32_t t = 0; t < row_count; ++t) s.block_rows[t] = s.tap_rows[t] + start;
        weighted_byte_rows(s.block_rows.data(), s.pair_weights.data(), pairs, s.line.data() + start, count, l.level);
        for (std::uint32_t r = ahead_begin; r < ahead_end; ++r) {
            const std::uint8_t* line = l.source.pixels + std::size_t{r} * l.values + start;
            for (std::size_t b = 0; b < count; b += 64) __builtin_prefetch(line + b, 0, 2);
        }
        const std::uint32_t end = l.block_ends[block];
        if (end > x) {
            l.columns(s.line.data(), l.plan, out, x, end);
            x = end;
        }
    }
    s.fetched = std::max(s.fetched, ahead_end);
}

void resize_triangle(const RgbaSource& source, std::uint8_t* out, std::uint32_t out_width,
                     std::uint32_t out_height, std::size_t out_stride, PixelOrder order, VectorLevel level) {
    if (out_width == 0 || out_height == 0) return;
    TriangleRows rows(source, out_width, out_height, order, level);
    for (std::uint32_t y = 0; y < out_height; ++y) rows.row(y, out + y * out_stride);
}

}  // namespace pralune
