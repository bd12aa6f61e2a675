#include <string>
#include <vector>

#include "cli/dispatch.h"
#include "cli/window_module.h"
#include "cli/window_path.h"
#include "platform/threads.h"

int main(int argc, char** argv) {
    pralune::platform::current_thread_number();  // the main thread is number 1

    if (auto code = pralune::cli::run_command_line_mode(std::vector<std::string>(argv, argv + argc))) {
        pralune::cli::end_process(*code);
    }
    // The window options are read again by the window shell itself.
    return pralune::cli::run_window_path([] { return pralune::cli::run_window_module(); });
}
