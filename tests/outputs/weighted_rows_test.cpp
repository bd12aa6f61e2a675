/*
 * Holds weighted_byte_rows to a plain integer sum. Random byte rows get 16-bit weights, the
 * weights are packed two by two with row_weight_pair, and the same rows go through each listed
 * vector level the host can run. Exact float comparison is sound here: a sum is at most 255 *
 * 16384 = 4177920, below 2^24, and dividing by a power of two loses nothing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "outputs/weighted_rows.h"

namespace pralune {
namespace {

// The vector paths reorder lanes internally; every value must still land in its own place.
TEST(WeightedByteRows, MatchesThePlainSumForEveryLengthAndTapCount) {
    std::mt19937 random(7);
    for (const std::size_t count : {std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{31},
                                    std::size_t{32}, std::size_t{47}, std::size_t{100}, std::size_t{7680}}) {
        for (std::uint32_t taps = 1; taps <= 7; ++taps) {
            // The spare row is noise as well, so a padding row that leaked into the sum would
            // show.
            std::vector<std::vector<std::uint8_t>> data(taps + 1, std::vector<std::uint8_t>(count));
            for (auto& row : data)
                for (auto& v : row) v = static_cast<std::uint8_t>(random());
            // Weights summing to 16384, as the resize hands them in.
            std::vector<std::int16_t> weights(taps, static_cast<std::int16_t>(kRowWeightOne / taps));
            // Integer division drops a remainder, which the first weight takes: three taps give
            // 5462, 5461, 5461.
            weights[0] = static_cast<std::int16_t>(weights[0] + kRowWeightOne % taps);
            std::vector<const std::uint8_t*> rows;
            for (std::uint32_t t = 0; t < taps; ++t) rows.push_back(data[t].data());
            if (taps % 2 != 0) rows.push_back(data[taps].data());  // padding row, weight 0
            std::vector<std::int32_t> pairs;
            // Three taps make two pairs, (w0, w1) and (w2, 0), so rows must hold two pointers per
            // pair.
            for (std::uint32_t t = 0; t < taps; t += 2) {
                pairs.push_back(row_weight_pair(weights[t], t + 1 < taps ? weights[t + 1] : std::int16_t{0}));
            }
            for (const VectorLevel level :
                 {VectorLevel::Sse2, VectorLevel::Avx2, VectorLevel::Avx512, VectorLevel::Avx512Vnni}) {
                if (level > host_vector_level()) continue;
                // No true sum is negative, so a value left unwritten counts as wrong.
                std::vector<float> out(count, -1.0f);
                weighted_byte_rows(rows.data(), pairs.data(), static_cast<std::uint32_t>(pairs.size()), out.data(),
                                   count, level);
                std::size_t wrong = 0;
                for (std::size_t i = 0; i < count; ++i) {
                    std::int32_t sum = 0;
                    for (std::uint32_t t = 0; t < taps; ++t) sum += weights[t] * data[t][i];
                    wrong += out[i] != static_cast<float>(sum) / 16384.0f;
                }
                EXPECT_EQ(wrong, 0u) << count << " values, " << taps << " taps, level " << static_cast<int>(level);
            }
        }
    }
}

}  // namespace
}  // namespace pralune
