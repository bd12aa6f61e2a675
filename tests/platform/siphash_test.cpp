/*
 * Checks the SipHash code against fixed values from outside: the general form with 2 and 4 rounds,
 * then the 1 and 3 round form that path_hash builds on.
 */
#include "platform/siphash.h"

#include <gtest/gtest.h>

#include <string>

namespace pralune::platform {
namespace {

// The first byte is NUL, so the text must be carried with its length and not as a C string.
std::string counting_bytes(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(i));
    return s;
}

TEST(SipHash, TwoFourMatchesTheReferenceVectors) {
    // The authors' vectors: key 00..0f, messages 00, 01, .. of the given length.
    const std::uint64_t k0 = 0x0706050403020100ull, k1 = 0x0f0e0d0c0b0a0908ull;
    EXPECT_EQ(siphash(k0, k1, 2, 4, ""), 0x726fdb47dd0e0e31ull);
    // 15 bytes make one full 8-byte word and a tail of 7, the longest tail there is.
    EXPECT_EQ(siphash(k0, k1, 2, 4, counting_bytes(15)), 0xa129ca6149be45e5ull);
}

TEST(SipHash, OneThreeWithZeroKeysMatchesCPython) {
    // CPython 3.11 hashes bytes with SipHash-1-3; PYTHONHASHSEED=0 makes both keys 0.
    const struct {
        std::string bytes;
        std::uint64_t hash;
    } cases[] = {
        {"a", 4644417185603328019ull},
        {"abc", 13851880170939887858ull},
        {"/decks/next.pdf\xff", 12894944330634845961ull},
        {counting_bytes(15), 17514137373579004394ull},
        {counting_bytes(64), 8493894268803903686ull},
    };
    for (const auto& c : cases) EXPECT_EQ(siphash13_zero_keys(c.bytes), c.hash) << c.bytes.size() << " bytes";
    // Same value as the row above ending in \xff: path_hash adds that byte to the path before
    // hashing.
    EXPECT_EQ(path_hash("/decks/next.pdf"), 12894944330634845961ull);
}

}  // namespace
}  // namespace pralune::platform
