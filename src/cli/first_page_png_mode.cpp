#include "cli/first_page_png_mode.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/whole_file.h"
#include "render_engine/first_page_png.h"

namespace pralune::cli {

std::uint64_t parse_width_argument(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    const bool digits_only =
        !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits_only) return DEFAULT_FIRST_PAGE_WIDTH;
    std::uint64_t width = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), width);
    if (error != std::errc() || end != text.data() + text.size()) return DEFAULT_FIRST_PAGE_WIDTH;
    return width;
}

int run_render_first_page_png_mode(const std::vector<std::string>& args) {
    if (args.size() < 5) return 2;
    const std::string& png_path = args[4];
    const auto rendered = render_first_page_png(args[2], parse_width_argument(args[3]), png_path);
    if (rendered) return 0;
    // The caller reads the error file; failing to leave it changes nothing more.
    (void)platform::write_whole_file(png_path + ".err.txt", rendered.error());
    std::fprintf(stderr, "PDF helper error: %s\n", rendered.error().c_str());
    return 1;
}

}  // namespace pralune::cli
