/*
 * Makes or accepts a folder that only the effective user can write, and answers anything else with
 * a text. private_temp_dir puts the user's number in a name under the temporary folder and hands
 * it to ensure_private_dir, which tries mkdir first and then checks what is really there.
 */
#include "platform/private_dir.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace pralune::platform {

std::expected<std::filesystem::path, std::string> ensure_private_dir(const std::filesystem::path& path) {
    const std::string where = path.string();
    if (::mkdir(where.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::unexpected(where + ": " + std::strerror(errno));
    }
    struct stat info {};
    if (::lstat(where.c_str(), &info) != 0) return std::unexpected(where + ": " + std::strerror(errno));
    if (!S_ISDIR(info.st_mode)) return std::unexpected(where + ": not a folder");
    if (info.st_uid != ::geteuid()) return std::unexpected(where + ": owned by another user");
    // Only the write bits count: mode 0755 passes, 0775 is refused.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return std::unexpected(where + ": writable by other users");
    return path;
}

std::expected<std::filesystem::path, std::string> private_temp_dir() {
    std::error_code error;
    const auto temp = std::filesystem::temp_directory_path(error);
    if (error) return std::unexpected("temporary folder: " + error.message());
    return ensure_private_dir(temp / ("pralune-" + std::to_string(::geteuid())));
}

}  // namespace pralune::platform
