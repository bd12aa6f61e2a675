#pragma once
// Whole-file reads and writes through close-on-exec descriptors.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace pralune::platform {

// Reads the whole file; refuses files larger than max_bytes.
std::expected<std::vector<std::uint8_t>, std::string> read_whole_file(const std::filesystem::path& path,
                                                                      std::uint64_t max_bytes = 1ull << 31);

// Creates or truncates the file and writes `bytes` to it.
std::expected<void, std::string> write_whole_file(const std::filesystem::path& path,
                                                  std::span<const std::uint8_t> bytes);

}  // namespace pralune::platform
