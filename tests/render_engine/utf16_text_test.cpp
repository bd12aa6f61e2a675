/*
 * Checks utf16_to_utf8 against a table: a surrogate pair becomes one code point, empty input gives
 * an empty string rather than nullopt, and one unpaired surrogate refuses the whole text.
 */
#include "render_engine/utf16_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace pralune {
namespace {

TEST(Utf16Text, DecodesPairsAndRefusesLoneSurrogates) {
    struct Case {
        std::vector<std::uint16_t> units;
        std::optional<std::string> want;
    } cases[] = {
        {{}, ""},
        {{'H', 'i', 0x00E7, 0x20AC}, "Hi\u00e7\u20ac"},
        {{0xD83D, 0xDE00, '!'}, "\U0001F600!"},
        {{0xDBFF, 0xDFFF}, "\U0010FFFF"},
        {{'a', 0xD83D}, std::nullopt},
        {{0xDE00, 'a'}, std::nullopt},
        {{0xD83D, 'a'}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(utf16_to_utf8(c.units), c.want);
}

}  // namespace
}  // namespace pralune
