#include "platform/temporary_folder.h"

#include <system_error>

namespace pralune::platform {

std::optional<std::filesystem::path> temporary_folder() {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) return std::nullopt;
    // A relative TMPDIR would tie the folder to the current directory.
    folder = std::filesystem::absolute(folder, ec);
    if (ec) return std::nullopt;
    return folder;
}

}  // namespace pralune::platform
