/*
 * Computes SipHash with selectable round counts. siphash mixes the key into four state words,
 * absorbs the input as little-endian 64-bit words through compress, then runs the finishing rounds
 * and folds the state into one value. The other two functions fix the key and rounds, and
 * path_hash also appends a closing byte.
 */
#include "platform/siphash.h"

#include <string>

namespace pralune::platform {

namespace {

// b must stay within 1 to 63, since shifting a 64-bit value by 64 is undefined.
constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
    std::uint64_t v0, v1, v2, v3;
    int c_rounds;

    void round() {
        v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
        v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
        v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
        v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
    }
    void compress(std::uint64_t m) {
        v3 ^= m;
        for (int r = 0; r < c_rounds; ++r) round();
        v0 ^= m;
    }
};

}  // namespace

std::uint64_t siphash(std::uint64_t k0, std::uint64_t k1, int c_rounds, int d_rounds, std::string_view bytes) {
    SipState s{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
               k1 ^ 0x7465646279746573ull, c_rounds};
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t m = 0;
        for (int k = 0; k < 8; ++k) m |= std::uint64_t(static_cast<unsigned char>(bytes[i + k])) << (8 * k);
        s.compress(m);
    }
    // The final word carries the length modulo 256 in its top byte and the 0 to 7 leftover bytes
    // below it. For 10 bytes, the loop takes 8, and this word holds 0x0A on top and two bytes at
    // the bottom. It is absorbed even when nothing is left over.
    std::uint64_t last = std::uint64_t(n & 0xFF) << 56;
    for (std::size_t k = 0; i + k < n; ++k) last |= std::uint64_t(static_cast<unsigned char>(bytes[i + k])) << (8 * k);
    s.compress(last);
    s.v2 ^= 0xFF;
    for (int r = 0; r < d_rounds; ++r) s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::uint64_t siphash13_zero_keys(std::string_view bytes) { return siphash(0, 0, 1, 3, bytes); }

std::uint64_t path_hash(std::string_view path) {
    std::string bytes(path);
    bytes.push_back(static_cast<char>(0xFF));
    return siphash13_zero_keys(bytes);
}

}  // namespace pralune::platform
