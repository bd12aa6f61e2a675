#pragma once
// Version texts of the form "v3.2.0 (build 1236)" and their ordering.
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pralune::update {

struct ReleaseVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    std::uint32_t build = 0;

    // Number by number in declaration order; the first difference decides.
    auto operator<=>(const ReleaseVersion&) const = default;
};

// The four numbers of a version text (trimmed of Unicode white space first), or nothing
// when it is malformed.
std::optional<ReleaseVersion> parse_release_version(std::string_view text);

}  // namespace pralune::update
