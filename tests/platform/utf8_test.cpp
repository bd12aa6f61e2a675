#include "platform/unicode_text.h"

#include <gtest/gtest.h>

namespace pralune::platform {
namespace {

TEST(Utf8, OnlyWellFormedTextPasses) {
    const std::pair<std::string_view, bool> cases[] = {
        {"", true},
        {"/home/ana/apresentação", true},
        {"\xF0\x9F\x8E\xA4 mic", true},         // outside the Basic Multilingual Plane
        {"\xF4\x8F\xBF\xBF", true},             // U+10FFFF, the last code point
        {"bad\xFF", false},
        {"\xC3", false},                        // cut short
        {"\xC0\xAF", false},                    // overlong '/'
        {"\xE0\x80\xAF", false},                // overlong, three bytes
        {"\xED\xA0\x80", false},                // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", false},            // above U+10FFFF
        {"\x80", false},                        // a lone continuation byte
        {"\xE2\x82", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(is_valid_utf8(text), valid) << testing::PrintToString(text);
}

}  // namespace
}  // namespace pralune::platform
