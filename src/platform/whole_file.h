#pragma once
// Reading and writing a whole file in one go, through close-on-exec descriptors.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pralune::platform {

// Creates or truncates `path` and writes `bytes` to it. The error is the system's text.
std::expected<void, std::string> write_whole_file(const std::string& path, std::string_view bytes);

// Writes all of `bytes` to `fd`, going on after signals; false with errno set on failure.
bool write_all(int fd, std::string_view bytes);

// Reads a whole regular file; refuses files larger than max_bytes and anything that is not a
// regular file (a FIFO or device is refused at once, never waited on).
std::expected<std::vector<std::uint8_t>, std::string> read_whole_file(const std::filesystem::path& path,
                                                                      std::uint64_t max_bytes = 1ull << 31);

}  // namespace pralune::platform
