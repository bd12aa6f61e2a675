#include "outputs/triangle_resize.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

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

using Float4 = float __attribute__((vector_size(16)));

// Hot loops get an AVX2 build beside the baseline one; both give the same results
// (no fused multiply-add, lanes never mixed).
#define PRALUNE_PIXEL_CLONES __attribute__((target_clones("avx2", "default")))

inline Float4 load4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

using Int4 = std::int32_t __attribute__((vector_size(16)));

inline void store_bytes(std::uint8_t* out, Float4 sum) {
    // Weights are non-negative, so adding a half and truncating rounds halves away from zero.
    const Float4 zero = {0, 0, 0, 0}, top = {255, 255, 255, 255}, half = {0.5f, 0.5f, 0.5f, 0.5f};
    Float4 v = sum < zero ? zero : sum;
    v = v > top ? top : v;
    const Int4 bytes = __builtin_convertvector(v + half, Int4);
    out[0] = static_cast<std::uint8_t>(bytes[0]);
    out[1] = static_cast<std::uint8_t>(bytes[1]);
    out[2] = static_cast<std::uint8_t>(bytes[2]);
    out[3] = static_cast<std::uint8_t>(bytes[3]);
}

// Everything from here on lives only inside this file and is inlined, so the note that
// eight-float vectors pass differently with and without AVX does not concern it.
#pragma GCC diagnostic ignored "-Wpsabi"

using Float8 = float __attribute__((vector_size(32)));
using Int8 = std::int32_t __attribute__((vector_size(32)));

// Two neighbouring output pixels side by side: lanes 0-3 the first, 4-7 the second.
inline Float8 join(Float4 a, Float4 b) { return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7); }

inline void store_bytes8(std::uint8_t* out, Float8 sum) {
    const Float8 zero = {0, 0, 0, 0, 0, 0, 0, 0};
    const Float8 top = {255, 255, 255, 255, 255, 255, 255, 255};
    const Float8 half = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    Float8 v = sum < zero ? zero : sum;
    v = v > top ? top : v;
    const Int8 bytes = __builtin_convertvector(v + half, Int8);
    for (int k = 0; k < 8; ++k) out[k] = static_cast<std::uint8_t>(bytes[k]);
}

// The horizontal weights laid out for pixel pairs: for pair q and tap t, eight floats,
// the weight of pixel 2q four times, then that of pixel 2q + 1 four times.
std::vector<float> pair_layout(const AxisTaps& taps, std::uint32_t out_width) {
    const std::uint32_t span = taps.span;
    std::vector<float> paired(std::size_t{out_width / 2} * span * 8);
    for (std::uint32_t q = 0; q < out_width / 2; ++q) {
        for (std::uint32_t t = 0; t < span; ++t) {
            float* lanes = paired.data() + (std::size_t{q} * span + t) * 8;
            const float w0 = taps.weights[std::size_t{2 * q} * span + t];
            const float w1 = taps.weights[std::size_t{2 * q + 1} * span + t];
            for (int k = 0; k < 4; ++k) {
                lanes[k] = w0;
                lanes[k + 4] = w1;
            }
        }
    }
    return paired;
}

// The horizontal pass of one row: four channels filtered alike. Eight output pixels are
// summed at once, two per vector, so that their additions do not wait on each other.
PRALUNE_PIXEL_CLONES
void horizontal_row(const float* __restrict row, std::uint32_t row_width, const AxisTaps& taps,
                    const float* __restrict paired, std::uint32_t out_width, std::uint8_t* __restrict out) {
    const std::uint32_t span = taps.span;
    std::uint32_t x = 0;
    // Pixels whose whole tap run lies inside the row; the zero tail weights add nothing.
    for (; x + 8 <= out_width && taps.first[x + 7] + span <= row_width; x += 8) {
        const float* p[8];
        for (int k = 0; k < 8; ++k) p[k] = row + std::size_t{taps.first[x + k]} * 4;
        const float* w = paired + std::size_t{x / 2} * span * 8;
        Float8 s0 = {0, 0, 0, 0, 0, 0, 0, 0}, s1 = s0, s2 = s0, s3 = s0;
        for (std::uint32_t t = 0; t < span; ++t) {
            Float8 w0, w1, w2, w3;
            std::memcpy(&w0, w + t * 8, sizeof w0);
            std::memcpy(&w1, w + (span + t) * 8, sizeof w1);
            std::memcpy(&w2, w + (2 * span + t) * 8, sizeof w2);
            std::memcpy(&w3, w + (3 * span + t) * 8, sizeof w3);
            s0 += w0 * join(load4(p[0] + t * 4), load4(p[1] + t * 4));
            s1 += w1 * join(load4(p[2] + t * 4), load4(p[3] + t * 4));
            s2 += w2 * join(load4(p[4] + t * 4), load4(p[5] + t * 4));
            s3 += w3 * join(load4(p[6] + t * 4), load4(p[7] + t * 4));
        }
        store_bytes8(out + x * 4, s0);
        store_bytes8(out + x * 4 + 8, s1);
        store_bytes8(out + x * 4 + 16, s2);
        store_bytes8(out + x * 4 + 24, s3);
    }
    for (; x < out_width; ++x) {
        const std::uint32_t first = taps.first[x];
        const std::uint32_t count = std::min(span, row_width - first);
        const float* w = taps.weights.data() + std::size_t{x} * span;
        const float* p = row + std::size_t{first} * 4;
        Float4 sum = {0, 0, 0, 0};
        for (std::uint32_t t = 0; t < count; ++t) sum += w[t] * load4(p + t * 4);
        store_bytes(out + x * 4, sum);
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

void resize_triangle(const RgbaSource& source, std::uint8_t* out, std::uint32_t out_width,
                     std::uint32_t out_height, std::size_t out_stride) {
    if (out_width == 0 || out_height == 0) return;
    const AxisTaps rows = tent_taps(source.height, out_height);
    const AxisTaps cols = tent_taps(source.width, out_width);
    const std::vector<float> paired = pair_layout(cols, out_width);
    const std::size_t values = std::size_t{source.width} * 4;
    std::vector<float> row(values);
    std::vector<const std::uint8_t*> tap_rows(rows.span + 1);
    std::vector<std::int16_t> fixed_weights(rows.span);
    std::vector<std::int32_t> pair_weights(rows.span / 2 + 1);
    std::uint32_t fetched = 0;  // source rows below this one were asked ahead
    for (std::uint32_t y = 0; y < out_height; ++y) {
        // Vertical pass first, into a float row; then the horizontal pass from it.
        const std::uint32_t first = rows.first[y];
        const float* w = rows.weights.data() + std::size_t{y} * rows.span;
        std::uint32_t taps = 0;
        while (taps < rows.span && first + taps < source.height && (taps == 0 || w[taps] != 0.0f)) {
            tap_rows[taps] = source.pixels + std::size_t{first + taps} * values;
            ++taps;
        }
        // Fetch ahead the source rows the next output row adds: rows are taken a few at a
        // time, a pattern the hardware prefetch does not follow across row ends.
        const std::uint32_t ahead_end =
            std::min<std::uint32_t>(source.height, (y + 1 < out_height ? rows.first[y + 1] : first) + rows.span);
        for (std::uint32_t r = std::max(fetched, first + taps); r < ahead_end; ++r) {
            const std::uint8_t* line = source.pixels + std::size_t{r} * values;
            for (std::size_t b = 0; b < values; b += 64) __builtin_prefetch(line + b);
        }
        fetched = std::max(fetched, ahead_end);
        const std::uint32_t pairs = fixed_point_pairs(w, taps, fixed_weights.data(), tap_rows.data(), pair_weights.data());
        weighted_byte_rows(tap_rows.data(), pair_weights.data(), pairs, row.data(), values);
        horizontal_row(row.data(), source.width, cols, paired.data(), out_width, out + y * out_stride);
    }
}

}  // namespace pralune
