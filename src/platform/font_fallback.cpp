/*
 * Runs fc-match and turns its lines into a list of fonts, each with the characters it covers.
 * system_fallback_fonts runs the tool and hands its output to parse_fallback_list, which keeps the
 * tool's order and reads each charset into sorted ranges. FallbackFont::covers relies on that
 * sorting for its binary search.
 */
#include "platform/font_fallback.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

#include "platform/process.h"

namespace pralune::platform {

namespace {

// The whole text must be hexadecimal digits: from_chars stops at the first other character, so the
// end is checked too. This also rejects the empty half of an item such as "20-".
std::optional<std::uint32_t> hex_number(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// "20-7e a0" gives the ranges (0x20, 0x7e) and (0xa0, 0xa0). One unreadable item rejects the whole
// charset, not just that item.
std::optional<std::vector<std::pair<char32_t, char32_t>>> parse_charset(std::string_view text) {
    std::vector<std::pair<char32_t, char32_t>> ranges;
    while (!text.empty()) {
        const auto space = text.find(' ');
        const std::string_view item = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
        if (item.empty()) continue;
        const auto dash = item.find('-');
        const auto first = hex_number(item.substr(0, dash));
        const auto last = dash == std::string_view::npos ? first : hex_number(item.substr(dash + 1));
        if (!first || !last || *last < *first) return std::nullopt;
        ranges.emplace_back(*first, *last);
    }
    // covers needs the ranges in ascending order.
    std::sort(ranges.begin(), ranges.end());
    return ranges;
}

}  // namespace

// Finds the first range that starts after `c`; only the one before it can hold `c`, provided
// ranges do not overlap. With 20-7e and a0-a0, 0x80 lands on 20-7e and fails, as 0x80 is above
// 0x7e.
bool FallbackFont::covers(char32_t c) const {
    const auto after = std::upper_bound(coverage.begin(), coverage.end(), c,
                                        [](char32_t v, const auto& range) { return v < range.first; });
    return after != coverage.begin() && c <= std::prev(after)->second;
}

std::vector<FallbackFont> parse_fallback_list(std::string_view output) {
    std::vector<FallbackFont> fonts;
    while (!output.empty()) {
        const auto end = output.find('\n');
        const std::string_view line = output.substr(0, end);
        output = end == std::string_view::npos ? std::string_view{} : output.substr(end + 1);
        const auto tab1 = line.find('\t');
        // Without a first tab this stays npos, so one test below catches a line short of either
        // tab.
        const auto tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string_view::npos || tab1 == 0) continue;
        int index = 0;
        const std::string_view index_text = line.substr(tab1 + 1, tab2 - tab1 - 1);
        const auto [stop, error] = std::from_chars(index_text.data(), index_text.data() + index_text.size(), index);
        if (error != std::errc{} || stop != index_text.data() + index_text.size() || index < 0) continue;
        auto coverage = parse_charset(line.substr(tab2 + 1));
        // A font with no characters could never serve as a fallback.
        if (!coverage || coverage->empty()) continue;
        fonts.push_back(FallbackFont{std::filesystem::path(std::string(line.substr(0, tab1))), index, std::move(*coverage)});
    }
    return fonts;
}

std::expected<std::vector<FallbackFont>, std::string> system_fallback_fonts() {
    SpawnOptions options;
    // The tabs and the line feed are the separators that parse_fallback_list splits at.
    options.argv = {"fc-match", "--sort", "--format=%{file}\t%{index}\t%{charset}\n", "sans-serif"};
    options.search_path = true;
    options.stderr_mode = ChildOutput::Discard;
    options.capture_limit = 16 << 20;
    auto ran = run_capture(std::move(options));
    if (!ran) return std::unexpected(ran.error());
    const auto& [status, output] = *ran;
    // No code means that the program did not exit by itself.
    if (!status.code || *status.code != 0) {
        return std::unexpected(status.code ? "fc-match ended with code " + std::to_string(*status.code)
                                           : std::string("fc-match was ended by a signal"));
    }
    return parse_fallback_list(output);
}

}  // namespace pralune::platform
