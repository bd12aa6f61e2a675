#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace pralune::ui {

// Interface language; the value is stored in one byte.
enum class Language : std::uint8_t { English = 0, Portuguese = 1, Spanish = 2 };

// The table text of `key` in `language`; the key itself when the table has no such key.
std::string_view translate(Language language, std::string_view key);

// The language for a preferred language tag: "pt..." Portuguese, "es..." Spanish (first two
// bytes, case-sensitive), anything else, a tag shorter than two bytes or none: English.
Language language_from_tag(const std::optional<std::string_view>& tag);

}  // namespace pralune::ui
