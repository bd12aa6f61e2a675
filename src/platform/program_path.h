#pragma once
// Where the running program file is.
#include <filesystem>
#include <optional>

namespace pralune::platform {

// The running program's file (/proc/self/exe), nothing when it cannot be read.
std::optional<std::filesystem::path> running_program_path();

// True when `folder` is a real folder (not a link) owned by this user and writable by
// nobody else, so files in it cannot have been planted by another account.
bool is_private_folder(const std::filesystem::path& folder);

}  // namespace pralune::platform
