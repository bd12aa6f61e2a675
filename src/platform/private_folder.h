#pragma once
// Folders that only the current user may write.
#include <expected>
#include <filesystem>
#include <string>

namespace pralune::platform {

// Creates `folder` and every missing parent with mode 0700; folders that already exist are
// left as they are.
std::expected<void, std::string> create_folders(const std::filesystem::path& folder);

// Makes `folder` (its parent must exist) a folder of the current user that nobody else can
// enter: created with mode 0700 when missing; an existing one must be a real folder (not a
// symbolic link) owned by the user, and loses any access of group and others.
std::expected<void, std::string> ensure_private_folder(const std::filesystem::path& folder);

}  // namespace pralune::platform
