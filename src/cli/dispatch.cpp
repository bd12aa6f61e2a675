/*
 * Looks the first argument up in a table of mode names and passes the whole argument list to the
 * function found, whose return value becomes the exit code.
 */
#include "cli/dispatch.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "cli/check_updates_mode.h"
#include "cli/first_page_png_mode.h"
#include "cli/qa_render_report.h"
#include "cli/runtime_info.h"

namespace pralune::cli {
namespace {

struct Mode {
    std::string_view name;
    int (*run)(const std::vector<std::string>& args);
};

constexpr Mode MODES[] = {
    {"--runtime-info", run_runtime_info_mode},
    {"--check-updates", run_check_updates_mode},
    {"--qa-render-report", run_qa_render_report_mode},
    {"--render-first-page-png", run_render_first_page_png_mode},
};

}  // namespace

std::optional<int> run_command_line_mode(const std::vector<std::string>& args) {
    // args[0] is the program's own name, so a single entry cannot name a mode.
    if (args.size() < 2) return std::nullopt;
    for (const Mode& mode : MODES) {
        if (args[1] == mode.name) return mode.run(args);
    }
    return std::nullopt;
}

void end_process(int code) {
    // _Exit does not flush stdio buffers, so unwritten output would be lost without this.
    std::fflush(nullptr);
    std::_Exit(code);
}

}  // namespace pralune::cli
