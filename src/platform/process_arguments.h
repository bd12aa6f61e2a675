#pragma once
#include <string>
#include <vector>

namespace pralune::platform {

// The running program's whole argument list, program path first (from /proc/self/cmdline).
std::vector<std::string> process_arguments();

}  // namespace pralune::platform
