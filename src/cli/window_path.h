#pragma once
// The interactive program: logger, failure hook, then the window shell.
#include <expected>
#include <functional>
#include <string>

namespace pralune::cli {

using RunApp = std::function<std::expected<void, std::string>()>;

// Text of the box shown when the window shell cannot start.
std::string window_start_failure_text(const std::string& error);

// Starts the logger, installs the failure hook and runs `run_app` until the main window
// closes. 0 when it closed normally; 1 after the start-failure box and an "Error: {}" line.
int run_window_path(const RunApp& run_app);

}  // namespace pralune::cli
