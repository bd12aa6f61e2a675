#include "cli/window_path.h"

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
    start_logger();
    install_failure_hook();
    const auto result = run_app();
    if (result) return 0;
    platform::show_error_box("Pralune - Erro", window_start_failure_text(result.error()));
    std::fprintf(stderr, "Error: %s\n", result.error().c_str());
    return 1;
}

}  // namespace pralune::cli
