#pragma once
#include <expected>
#include <filesystem>
#include <string>

namespace pralune::platform {

// Creates `folder` and every missing parent with mode 0700; folders that already exist are
// left as they are.
std::expected<void, std::string> create_folders(const std::filesystem::path& folder);

// A folder that only the current user can write, at `wanted` when possible: it is created
// there (mode 0700, parents too) or, when it exists, used only when it is a real folder
// owned by the user and not writable by group or others. Otherwise a fresh private folder
// named after `wanted` with a random ending takes its place. Gives the folder's path.
std::expected<std::filesystem::path, std::string> ensure_private_folder(const std::filesystem::path& wanted);

// True when `path` is a real folder (not a link) owned by the user and not writable by
// group or others, so nobody else can have put files in it.
bool is_private_folder(const std::filesystem::path& path);

}  // namespace pralune::platform
