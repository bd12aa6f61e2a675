#pragma once
// Chooses between the command-line modes and the interactive program.
#include <optional>
#include <string>
#include <vector>

namespace pralune::cli {

// Runs the mode that args[1] names (whole text, exact bytes) and gives its exit code;
// nothing when there is no such mode and the window path should run.
std::optional<int> run_command_line_mode(const std::vector<std::string>& args);

// Ends the process with `code` once the standard streams are flushed. A mode has released
// what it made by then; an update check thread still running is simply left behind, so no
// static destructor runs under it.
[[noreturn]] void end_process(int code);

}  // namespace pralune::cli
