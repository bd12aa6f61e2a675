#pragma once
// Writing a whole file in one go: created or truncated, then every byte written.
#include <expected>
#include <string>
#include <string_view>

namespace pralune::platform {

// Creates or truncates `path` and writes `bytes` to it. The error is the system's text.
std::expected<void, std::string> write_whole_file(const std::string& path, std::string_view bytes);

}  // namespace pralune::platform
