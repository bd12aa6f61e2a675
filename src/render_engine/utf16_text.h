#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pralune {

// UTF-16 code units to UTF-8; nothing when the units are not valid UTF-16 (a lone
// surrogate). Surrogate pairs become one character outside the Basic Multilingual Plane.
std::optional<std::string> utf16_to_utf8(std::span<const std::uint16_t> units);

}  // namespace pralune
