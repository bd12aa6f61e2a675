#pragma once
#include <expected>

#include "platform/window_entry.h"

namespace pralune {

// Runs the interactive program until its main window closes. Reads the window options from
// the process's command line.
std::expected<void, NativeAppFailure> run_native_app();

}  // namespace pralune
