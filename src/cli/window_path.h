#pragma once
// The interactive program: logger, failure hook, then the window shell.
#include <expected>
#include <functional>
#include <string>

#include "platform/window_entry.h"

namespace pralune::cli {

using RunApp = std::function<std::expected<void, NativeAppFailure>()>;

// Text of the box shown when the window shell cannot start.
std::string window_start_failure_text(const std::string& error);

// Starts the logger, installs the failure hook and runs `run_app` until the main window
// closes. 0 when it closed normally; 1 after the start-failure box and an "Error: {}" line
// when the window shell failed; 1 after only the "Error: {}" line, on one line, when a QA
// capture failed.
int run_window_path(const RunApp& run_app);

}  // namespace pralune::cli
