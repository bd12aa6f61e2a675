#include "outputs/weighted_rows.h"

#include <cpuid.h>
#include <immintrin.h>

#include <algorithm>

namespace pralune {
namespace {

constexpr float kScale = 1.0f / static_cast<float>(kRowWeightOne);

std::int16_t low_weight(std::int32_t pair) { return static_cast<std::int16_t>(pair & 0xFFFF); }
std::int16_t high_weight(std::int32_t pair) { return static_cast<std::int16_t>((pair >> 16) & 0xFFFF); }

// Bytes of rows a and b interleaved and widened to 16 bits meet the weight pair in one
// multiply-add: a * wa + b * wb per 32-bit lane.
void weighted_sse2(const std::uint8_t* const* rows, const std::int32_t* pair_weights, std::uint32_t pairs,
                   float* out, std::size_t from, std::size_t count) {
    const __m128i zero = _mm_setzero_si128();
    const __m128 scale = _mm_set1_ps(kScale);
    std::size_t i = from;
    for (; i + 16 <= count; i += 16) {
        __m128i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
        for (std::uint32_t p = 0; p < pairs; ++p) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * p] + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * p + 1] + i));
            const __m128i w = _mm_set1_epi32(pair_weights[p]);
            const __m128i lo = _mm_unpacklo_epi8(a, b), hi = _mm_unpackhi_epi8(a, b);
            acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), w));
            acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), w));
            acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), w));
            acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), w));
        }
        _mm_storeu_ps(out + i, _mm_mul_ps(_mm_cvtepi32_ps(acc0), scale));
        _mm_storeu_ps(out + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(acc1), scale));
        _mm_storeu_ps(out + i + 8, _mm_mul_ps(_mm_cvtepi32_ps(acc2), scale));
        _mm_storeu_ps(out + i + 12, _mm_mul_ps(_mm_cvtepi32_ps(acc3), scale));
    }
    for (; i < count; ++i) {
        std::int32_t sum = 0;
        for (std::uint32_t p = 0; p < pairs; ++p) {
            sum += low_weight(pair_weights[p]) * rows[2 * p][i] + high_weight(pair_weights[p]) * rows[2 * p + 1][i];
        }
        out[i] = static_cast<float>(sum) * kScale;
    }
}

__attribute__((target("avx2"))) void weighted_avx2(const std::uint8_t* const* rows,
                                                   const std::int32_t* pair_weights, std::uint32_t pairs,
                                                   float* out, std::size_t from, std::size_t count) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256 scale = _mm256_set1_ps(kScale);
    std::size_t i = from;
    for (; i + 32 <= count; i += 32) {
        __m256i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
        for (std::uint32_t p = 0; p < pairs; ++p) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * p] + i));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * p + 1] + i));
            const __m256i w = _mm256_set1_epi32(pair_weights[p]);
            const __m256i lo = _mm256_unpacklo_epi8(a, b), hi = _mm256_unpackhi_epi8(a, b);
            acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), w));
            acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), w));
            acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), w));
            acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), w));
        }
        // The unpacks work per 128-bit half: acc0 holds values 0-3 and 16-19, acc1 4-7 and
        // 20-23, acc2 8-11 and 24-27, acc3 12-15 and 28-31.
        const __m256i v0 = _mm256_permute2x128_si256(acc0, acc1, 0x20);
        const __m256i v1 = _mm256_permute2x128_si256(acc2, acc3, 0x20);
        const __m256i v2 = _mm256_permute2x128_si256(acc0, acc1, 0x31);
        const __m256i v3 = _mm256_permute2x128_si256(acc2, acc3, 0x31);
        _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_cvtepi32_ps(v0), scale));
        _mm256_storeu_ps(out + i + 8, _mm256_mul_ps(_mm256_cvtepi32_ps(v1), scale));
        _mm256_storeu_ps(out + i + 16, _mm256_mul_ps(_mm256_cvtepi32_ps(v2), scale));
        _mm256_storeu_ps(out + i + 24, _mm256_mul_ps(_mm256_cvtepi32_ps(v3), scale));
    }
    weighted_sse2(rows, pair_weights, pairs, out, i, count);
}

// The intrinsics below start from an undefined vector that every lane then overwrites,
// which GCC 12 takes for an uninitialised read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

template <bool kFused>
__attribute__((target("avx512f,avx512bw,avx512vnni"), always_inline)) inline void add_products(__m512i& acc,
                                                                                             __m512i x,
                                                                                             __m512i w) {
    if constexpr (kFused) {
        acc = _mm512_dpwssd_epi32(acc, x, w);
    } else {
        acc = _mm512_add_epi32(acc, _mm512_madd_epi16(x, w));
    }
}

// The AVX2 steps at twice the width; the multiply-add and the sum are one instruction
// where the processor has it.
template <bool kFused>
__attribute__((target("avx512f,avx512bw,avx512vnni"))) void weighted_avx512(const std::uint8_t* const* rows,
                                                                           const std::int32_t* pair_weights,
                                                                           std::uint32_t pairs, float* out,
                                                                           std::size_t count) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512 scale = _mm512_set1_ps(kScale);
    std::size_t i = 0;
    for (; i + 64 <= count; i += 64) {
        __m512i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
        for (std::uint32_t p = 0; p < pairs; ++p) {
            const __m512i a = _mm512_loadu_si512(rows[2 * p] + i);
            const __m512i b = _mm512_loadu_si512(rows[2 * p + 1] + i);
            const __m512i w = _mm512_set1_epi32(pair_weights[p]);
            const __m512i lo = _mm512_unpacklo_epi8(a, b), hi = _mm512_unpackhi_epi8(a, b);
            add_products<kFused>(acc0, _mm512_unpacklo_epi8(lo, zero), w);
            add_products<kFused>(acc1, _mm512_unpackhi_epi8(lo, zero), w);
            add_products<kFused>(acc2, _mm512_unpacklo_epi8(hi, zero), w);
            add_products<kFused>(acc3, _mm512_unpackhi_epi8(hi, zero), w);
        }
        // Per 128-bit quarter q, acc0 holds values 16q..16q+3, acc1 the next four, and so
        // on: a 4 x 4 transpose of quarters puts them in order.
        const __m512i t0 = _mm512_shuffle_i32x4(acc0, acc1, 0x44), t1 = _mm512_shuffle_i32x4(acc2, acc3, 0x44);
        const __m512i t2 = _mm512_shuffle_i32x4(acc0, acc1, 0xEE), t3 = _mm512_shuffle_i32x4(acc2, acc3, 0xEE);
        _mm512_storeu_ps(out + i, _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_shuffle_i32x4(t0, t1, 0x88)), scale));
        _mm512_storeu_ps(out + i + 16, _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_shuffle_i32x4(t0, t1, 0xDD)), scale));
        _mm512_storeu_ps(out + i + 32, _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_shuffle_i32x4(t2, t3, 0x88)), scale));
        _mm512_storeu_ps(out + i + 48, _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_shuffle_i32x4(t2, t3, 0xDD)), scale));
    }
    weighted_avx2(rows, pair_weights, pairs, out, i, count);
}

#pragma GCC diagnostic pop

}  // namespace

// Asked of the processor on first use, not with the compiler's feature builtins: those
// link a start-up routine that queries the processor in every process, helpers included,
// and each query is slow under a hypervisor.
VectorLevel host_vector_level() {
    static const VectorLevel level = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) {
            return VectorLevel::Sse2;
        }
        // The system must save the vector registers: YMM state, and for AVX-512 also the
        // mask and upper ZMM state.
        std::uint32_t saved = 0, high = 0;
        asm volatile("xgetbv" : "=a"(saved), "=d"(high) : "c"(0));
        if ((saved & 0x6) != 0x6 || __get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return VectorLevel::Sse2;
        if ((saved & 0xE6) == 0xE6 && (b & bit_AVX512F) != 0 && (b & bit_AVX512BW) != 0) {
            return (c & bit_AVX512VNNI) != 0 ? VectorLevel::Avx512Vnni : VectorLevel::Avx512;
        }
        return (b & bit_AVX2) != 0 ? VectorLevel::Avx2 : VectorLevel::Sse2;
    }();
    return level;
}

std::int32_t row_weight_pair(std::int16_t first, std::int16_t second) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(second)) << 16) |
                                     static_cast<std::uint16_t>(first));
}

void weighted_byte_rows(const std::uint8_t* const* rows, const std::int32_t* pair_weights, std::uint32_t pairs,
                        float* out, std::size_t count, VectorLevel level) {
    // The sums are exact integers either way, so every path gives the same floats.
    switch (std::min(level, host_vector_level())) {
        case VectorLevel::Avx512Vnni: return weighted_avx512<true>(rows, pair_weights, pairs, out, count);
        case VectorLevel::Avx512: return weighted_avx512<false>(rows, pair_weights, pairs, out, count);
        case VectorLevel::Avx2: return weighted_avx2(rows, pair_weights, pairs, out, 0, count);
        case VectorLevel::Sse2: return weighted_sse2(rows, pair_weights, pairs, out, 0, count);
    }
}

}  // namespace pralune
