#include "platform/temporary_folder.h"

#include <system_error>

namespace pralune::platform {

std::optional<std::filesystem::path> temporary_folder() {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) {
        // A TMPDIR that names no folder (missing, empty, a file) gives way to /tmp, as it
        // does for the C library's own temporary files.
        folder = "/tmp";
        if (!std::filesystem::is_directory(folder, ec)) return std::nullopt;
    }
    // A relative TMPDIR would tie the folder to the current directory.
    folder = std::filesystem::absolute(folder, ec);
    if (ec) return std::nullopt;
    return folder;
}

}  // namespace pralune::platform
