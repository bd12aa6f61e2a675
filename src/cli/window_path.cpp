/*
 * Sets up logging and failure reporting, runs the window program through the given callable and
 * turns its result into an exit code. The kind of failure decides whether a box is shown before
 * the line on standard error.
 */
#include "cli/window_path.h"

#include <algorithm>
#include <cstdio>

#include "cli/failure_hook.h"
#include "cli/logger.h"
#include "platform/message_box.h"
#include "platform/version.h"

namespace pralune::cli {

std::string window_start_failure_text(const std::string& error) {
    return "Erro ao iniciar a aplicação:\n" + error + "\n\nDica: tente atualizar drivers de GPU/OpenGL.\nby Ostrevo | " +
           std::string(version_text());
}

int run_window_path(const RunApp& run_app) {
    // Both calls come before run_app so that a failure while it starts already has its reporting
    // in place.
    start_logger();
    install_failure_hook();
    const auto result = run_app();
    if (result) return 0;
    const NativeAppFailure& failure = result.error();
    if (failure.kind == NativeAppFailure::Kind::QaCapture) {
        // An unattended run: no box that would wait for someone, and a reason a log keeps
        // on one line.
        std::string reason = failure.text;
        // Characters are replaced one for one, so "\r\n" leaves two spaces.
        std::ranges::replace_if(reason, [](char c) { return c == '\n' || c == '\r'; }, ' ');
        std::fprintf(stderr, "Error: %s\n", reason.c_str());
        return 1;
    }
    platform::show_error_box("Pralune - Erro", window_start_failure_text(failure.text));
    std::fprintf(stderr, "Error: %s\n", failure.text.c_str());
    return 1;
}

}  // namespace pralune::cli
