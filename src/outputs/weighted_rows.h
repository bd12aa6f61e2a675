#pragma once
#include <cstddef>
#include <cstdint>

namespace pralune {

// The instruction sets the picture loops can use; every level gives the same bytes, and a
// test can ask for each one the host runs.
enum class VectorLevel { Sse2, Avx2, Avx512, Avx512Vnni };

// The best level this processor runs.
VectorLevel host_vector_level();

// Weights of a sum of rows in fixed point: 16384 stands for 1.
inline constexpr int kRowWeightOne = 16384;

// Two row weights packed for one multiply-add: the first in the low 16 bits.
std::int32_t row_weight_pair(std::int16_t first, std::int16_t second);

// out[i] = (sum over p of the pair weights p applied to rows[2p][i] and rows[2p + 1][i])
// / 16384 for i < count, summed exactly in integers. Weights are non-negative and sum to
// at most 16384; an odd tap count is padded with a zero weight on any valid row.
void weighted_byte_rows(const std::uint8_t* const* rows, const std::int32_t* pair_weights, std::uint32_t pairs,
                        float* out, std::size_t count, VectorLevel level = host_vector_level());

}  // namespace pralune
