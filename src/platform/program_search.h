#pragma once
// Finding an installed program by name: the folders of PATH, then a few fixed folders where
// packages put programs (a program started from a desktop launcher can have a reduced PATH).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"

namespace pralune::platform {

// Where find_program looks once PATH has nothing, in this order.
std::vector<std::string> standard_program_folders();

struct ProgramSearch {
    EnvReader env = read_process_env;                       // PATH comes from here
    std::vector<std::string> folders = standard_program_folders();
};

// True for a regular file (after following links) that this user may execute.
bool is_executable_file(const std::string& path);

// The first folder of PATH (split at ':') holding an executable file `name`, joined with
// it. Empty and relative entries are skipped: they would search the current folder.
// Nothing when PATH is unset or no folder has it.
std::optional<std::string> find_in_path(std::string_view name, const EnvReader& env = read_process_env);

// find_in_path, then each of `search.folders` in turn.
std::optional<std::string> find_program(std::string_view name, const ProgramSearch& search);

}  // namespace pralune::platform
