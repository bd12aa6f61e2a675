/*
 * Renders the first page of a PDF to a PNG from positional arguments and turns the outcome into an
 * exit code.
 */
#include "cli/first_page_png_mode.h"

#include <cstdio>

#include "platform/decimal_number.h"
#include "platform/whole_file.h"
#include "render_engine/first_page_png.h"

namespace pralune::cli {

std::uint64_t parse_width_argument(std::string_view text) {
    // Only a failed parse gives the default; a parsed 0 is passed on as 0.
    return platform::parse_decimal(text).value_or(DEFAULT_FIRST_PAGE_WIDTH);
}

int run_render_first_page_png_mode(const std::vector<std::string>& args) {
    // Five entries are needed because args[2], args[3] and args[4] are the PDF, the width and the
    // PNG.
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
