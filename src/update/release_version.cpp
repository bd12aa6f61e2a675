#include "update/release_version.h"

#include "platform/decimal_number.h"
#include "platform/version.h"

namespace pralune::update {
namespace {

// An optional "+", then one or more decimal digits, within 32 bits; leading zeros allowed.
std::optional<std::uint32_t> parse_number(std::string_view piece) {
    const auto value = platform::parse_decimal(piece);
    if (!value || *value > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

}  // namespace

std::optional<ReleaseVersion> parse_release_version(std::string_view text) {
    text = trim_unicode_whitespace(text);
    if (!text.starts_with('v')) return std::nullopt;
    text.remove_prefix(1);

    constexpr std::string_view marker = " (build ";
    const std::size_t at = text.find(marker);
    if (at == std::string_view::npos) return std::nullopt;

    std::uint32_t parts[3];
    std::string_view numbers = text.substr(0, at);
    for (int i = 0; i < 3; ++i) {
        const std::size_t dot = numbers.find('.');
        // The last piece must take the rest; the first two must end at a dot.
        if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
        const auto part = parse_number(numbers.substr(0, dot));
        if (!part) return std::nullopt;
        parts[i] = *part;
        numbers = i < 2 ? numbers.substr(dot + 1) : std::string_view{};
    }

    std::string_view build = text.substr(at + marker.size());
    if (!build.ends_with(')')) return std::nullopt;
    build.remove_suffix(1);
    const auto build_number = parse_number(build);
    if (!build_number) return std::nullopt;
    return ReleaseVersion{parts[0], parts[1], parts[2], *build_number};
}

}  // namespace pralune::update
