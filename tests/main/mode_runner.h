#pragma once
// Runs the program (or a copy of it) as a child and keeps what it printed.
#include <optional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace pralune::test {

struct ModeRun {
    std::optional<int> exit_code;  // none when a signal ended it
    std::string output;            // standard error and standard output, in order
};

// build/pralune unless `program` names another file.
// `extra_env` entries "NAME=value" are added to the inherited environment.
ModeRun run_pralune(const std::vector<std::string>& args, const std::string& program = "",
                    const std::vector<std::string>& extra_env = {});

std::optional<std::string> read_file(const std::string& path);

}  // namespace pralune::test
