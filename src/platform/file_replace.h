#pragma once
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace pralune::platform {

// Writes `bytes` to a new temporary file beside `path` and renames it over `path`, so
// readers see the old or the new content, never a part, and a symbolic link at `path` is
// replaced instead of followed. The file gets mode 0600.
std::expected<void, std::string> replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace pralune::platform
