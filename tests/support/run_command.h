#pragma once
#include <string>
#include <vector>

namespace pralune::test {

// Runs argv[0] (looked up on PATH) with the arguments, no shell, standard output and error
// discarded unless `show_output`; gives its exit code, or -1 when it could not run or a
// signal ended it.
int run_command(const std::vector<std::string>& argv, bool show_output = false);

}  // namespace pralune::test
