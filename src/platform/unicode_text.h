#pragma once
// Small UTF-8 helpers: decoding, validation and the White_Space property.
#include <cstddef>
#include <string_view>

namespace pralune::platform {

// Decodes one UTF-8 code point at `pos` into `cp`; returns its length in bytes,
// or 0 when the bytes there are not a well-formed sequence.
std::size_t decode_utf8_at(std::string_view text, std::size_t pos, char32_t& cp);

// True when `text` is well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// The longest start of `text` of at most `max_bytes` bytes that does not end inside a
// UTF-8 sequence.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

// True for the code points with the Unicode White_Space property.
bool is_unicode_white_space(char32_t cp);

}  // namespace pralune::platform
