#pragma once
// The one reader of decimal numbers in command-line arguments, settings and feed texts.
#include <cstdint>
#include <optional>
#include <string_view>

namespace pralune::platform {

// An optional "+", then one or more ASCII digits and nothing else (no space, sign or
// prefix), with a value that fits in 64 bits; leading zeros are allowed.
std::optional<std::uint64_t> parse_decimal(std::string_view text);

}  // namespace pralune::platform
