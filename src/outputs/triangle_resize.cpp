#include "outputs/triangle_resize.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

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

PRALUNE_PIXEL_CLONES
void bytes_to_floats(const std::uint8_t* __restrict in, float* __restrict out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(in[i]);
}

using Float8 = float __attribute__((vector_size(32)));

// out[i] = sum over t of weights[t] * rows[t][i], summed in tap order.
PRALUNE_PIXEL_CLONES
void weighted_rows(const float* const* rows, const float* weights, std::uint32_t taps, float* __restrict out,
                   std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        Float8 sum;
        std::memcpy(&sum, rows[0] + i, sizeof sum);
        sum *= weights[0];
        for (std::uint32_t t = 1; t < taps; ++t) {
            Float8 v;
            std::memcpy(&v, rows[t] + i, sizeof v);
            sum += weights[t] * v;
        }
        std::memcpy(out + i, &sum, sizeof sum);
    }
    for (; i < count; ++i) {
        float sum = weights[0] * rows[0][i];
        for (std::uint32_t t = 1; t < taps; ++t) sum += weights[t] * rows[t][i];
        out[i] = sum;
    }
}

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

// The horizontal pass of one row: four channels filtered alike. Four output pixels are
// summed side by side so their additions do not wait on each other.
PRALUNE_PIXEL_CLONES
void horizontal_row(const float* __restrict row, std::uint32_t row_width, const AxisTaps& taps,
                    std::uint32_t out_width, std::uint8_t* __restrict out) {
    const std::uint32_t span = taps.span;
    std::uint32_t x = 0;
    // Pixels whose whole tap run lies inside the row; the zero tail weights add nothing.
    for (; x + 4 <= out_width && taps.first[x + 3] + span <= row_width; x += 4) {
        const float* w0 = taps.weights.data() + std::size_t{x} * span;
        const float* w1 = w0 + span;
        const float* w2 = w1 + span;
        const float* w3 = w2 + span;
        const float* p0 = row + std::size_t{taps.first[x]} * 4;
        const float* p1 = row + std::size_t{taps.first[x + 1]} * 4;
        const float* p2 = row + std::size_t{taps.first[x + 2]} * 4;
        const float* p3 = row + std::size_t{taps.first[x + 3]} * 4;
        Float4 s0 = {0, 0, 0, 0}, s1 = s0, s2 = s0, s3 = s0;
        for (std::uint32_t t = 0; t < span; ++t) {
            s0 += w0[t] * load4(p0 + t * 4);
            s1 += w1[t] * load4(p1 + t * 4);
            s2 += w2[t] * load4(p2 + t * 4);
            s3 += w3[t] * load4(p3 + t * 4);
        }
        store_bytes(out + x * 4, s0);
        store_bytes(out + x * 4 + 4, s1);
        store_bytes(out + x * 4 + 8, s2);
        store_bytes(out + x * 4 + 12, s3);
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

// Source rows converted to floats once each, kept while the vertical taps still need them.
class RowRing {
public:
    RowRing(const RgbaSource& source, std::uint32_t slots)
        : source_(source), values_(std::size_t{source.width} * 4), slots_(slots), rows_(values_ * slots) {}

    const float* row(std::uint32_t k) {
        float* slot = rows_.data() + (k % slots_) * values_;
        while (next_ <= k) {
            bytes_to_floats(source_.pixels + std::size_t{next_} * values_,
                            rows_.data() + (next_ % slots_) * values_, values_);
            ++next_;
        }
        return slot;
    }

private:
    RgbaSource source_;
    std::size_t values_;
    std::uint32_t slots_;
    std::vector<float> rows_;
    std::uint32_t next_ = 0;
};

}  // namespace

bool resize_triangle(const RgbaSource& source, std::uint8_t* out, std::uint32_t out_width,
                     std::uint32_t out_height, std::size_t out_stride) {
    if (out_width == 0 || out_height == 0) return true;
    const AxisTaps rows = tent_taps(source.height, out_height);
    const AxisTaps cols = tent_taps(source.width, out_width);
    const std::size_t values = std::size_t{source.width} * 4;
    std::vector<float> row(values);
    RowRing ring(source, rows.span);
    std::vector<const float*> tap_rows(rows.span);
    for (std::uint32_t y = 0; y < out_height; ++y) {
        // Vertical pass first, into a float row; then the horizontal pass from it.
        const std::uint32_t first = rows.first[y];
        const float* w = rows.weights.data() + std::size_t{y} * rows.span;
        std::uint32_t taps = 0;
        while (taps < rows.span && first + taps < source.height && (taps == 0 || w[taps] != 0.0f)) {
            tap_rows[taps] = ring.row(first + taps);
            ++taps;
        }
        weighted_rows(tap_rows.data(), w, taps, row.data(), values);
        horizontal_row(row.data(), source.width, cols, out_width, out + y * out_stride);
    }
    return true;
}

}  // namespace pralune
