#pragma once
#include <string_view>

namespace pralune {

// Stored with its line ending; every use goes through version_text(), which trims it.
inline constexpr std::string_view VERSION_RAW = "v3.2.0 (build 1236)\r\n";

// The version as shown, written and compared: "v3.2.0 (build 1236)".
std::string_view version_text();

// Trims Unicode white space at both ends of a UTF-8 text.
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace pralune
