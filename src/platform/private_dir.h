#pragma once
// Folders that only the running user can use, for files other users must not plant or read.
#include <expected>
#include <filesystem>
#include <string>

namespace pralune::platform {

// Makes `path` with mode 0700 when it is missing (its parent must exist). An existing
// entry is used only when it is a real folder (not a symlink), owned by this user and
// writable by nobody else; otherwise the text says why it is refused.
std::expected<std::filesystem::path, std::string> ensure_private_dir(const std::filesystem::path& path);

// The program's private folder inside the temporary folder: "pralune-<uid>".
std::expected<std::filesystem::path, std::string> private_temp_dir();

}  // namespace pralune::platform
