#pragma once
#include <expected>
#include <string>

namespace pralune {

// Runs the interactive program until its main window closes; the error is the window
// shell's failure text. Reads the window options from the process's command line.
std::expected<void, std::string> run_native_app();

}  // namespace pralune
