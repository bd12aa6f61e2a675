#pragma once
// "--render-first-page-png PDF WIDTH PNG": the helper-process side of thumbnails.
#include <cstdint>
#include <string_view>
#include <vector>
#include <string>

namespace pralune::cli {

// Width used when the argument is not a readable number.
inline constexpr std::uint64_t DEFAULT_FIRST_PAGE_WIDTH = 360;

// ASCII digits with an optional leading "+", fitting 64 bits; anything else gives 360.
std::uint64_t parse_width_argument(std::string_view text);

// 0 rendered; 1 failed (error text in "{png}.err.txt" and on standard error);
// 2 when the PNG path is missing, nothing done.
int run_render_first_page_png_mode(const std::vector<std::string>& args);

}  // namespace pralune::cli
