#pragma once
#include <filesystem>
#include <optional>

namespace pralune::platform {

// The system's temporary folder as an absolute path (TMPDIR when it names a folder, else
// /tmp); nothing when there is none.
std::optional<std::filesystem::path> temporary_folder();

}  // namespace pralune::platform
