#pragma once
// Files that must be whole whenever anyone looks: compared by content, replaced by writing
// a temporary file beside them and renaming it into place.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace pralune::platform {

// True when `path` is a regular file (not a link) whose bytes are exactly `bytes`.
bool file_holds_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Writes `bytes` to a new file "pralune_{name}.XXXXXX" in the same folder and renames it over
// `path`, so a reader sees either the old file or the whole new one. The new file has mode
// 0600; it is removed when anything fails.
std::expected<void, std::string> replace_file_with_bytes(const std::filesystem::path& path,
                                                         std::span<const std::uint8_t> bytes);

}  // namespace pralune::platform
