#pragma once
#include <filesystem>
#include <optional>

namespace pralune::platform {

// The running program's file (from /proc/self/exe); nothing when it cannot be read.
std::optional<std::filesystem::path> program_file_path();

// This process's identifier.
int current_process_id();

}  // namespace pralune::platform
