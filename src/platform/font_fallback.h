#pragma once
// Fonts the system offers for characters the interface font lacks, asked of fontconfig
// (its fc-match tool, through the process module): the fonts of the sans-serif family's
// fallback list, best first, each with the characters it covers.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pralune::platform {

struct FallbackFont {
    std::filesystem::path file;
    int index = 0;  // the face within a font collection
    std::vector<std::pair<char32_t, char32_t>> coverage;  // inclusive ranges, ascending

    bool covers(char32_t c) const;
};

// fc-match's lines "file\tindex\tcharset", where the charset is hexadecimal code points
// and ranges ("20-7e a0 3a3-3ce") separated by spaces. Lines that do not read so are
// passed over.
std::vector<FallbackFont> parse_fallback_list(std::string_view output);

// The system's list; fails with the reason when fc-match cannot run or ends in failure.
std::expected<std::vector<FallbackFont>, std::string> system_fallback_fonts();

}  // namespace pralune::platform
