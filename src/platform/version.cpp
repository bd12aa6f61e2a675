/*
 * Trims white space by decoding whole code points from both ends, and gives the version text
 * through that same trimming. The results are views into the caller's text, so they last only as
 * long as it does.
 */
#include "platform/version.h"

#include "platform/unicode_text.h"

namespace pralune {
using platform::decode_utf8_at;
using platform::is_unicode_white_space;

std::string_view trim_unicode_whitespace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        char32_t cp = 0;
        const std::size_t len = decode_utf8_at(text, begin, cp);
        if (len == 0 || !is_unicode_white_space(cp)) break;
        begin += len;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last code point.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        char32_t cp = 0;
        const std::size_t len = decode_utf8_at(text, start, cp);
        // For a space followed by a stray 0x80, start lands on the space but its length 1 stops
        // short of end, so trimming ends.
        if (len == 0 || start + len != end || !is_unicode_white_space(cp)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string_view version_text() { return trim_unicode_whitespace(VERSION_RAW); }

}  // namespace pralune
