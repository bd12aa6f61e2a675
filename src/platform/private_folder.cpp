#include "platform/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pralune::platform {
namespace {

std::string system_error_text(const char* what, const std::filesystem::path& path) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

std::expected<void, std::string> create_folders(const std::filesystem::path& folder) {
    std::filesystem::path prefix;
    for (const auto& part : folder) {
        prefix /= part;
        if (::mkdir(prefix.c_str(), 0700) == 0 || errno == EEXIST) continue;
        return std::unexpected(system_error_text("cannot create", prefix));
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return std::unexpected(system_error_text("cannot inspect", folder));
    if (!S_ISDIR(info.st_mode)) return std::unexpected(folder.string() + " is not a folder");
    return {};
}

std::expected<void, std::string> ensure_private_folder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::unexpected(system_error_text("cannot create", folder));
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return std::unexpected(system_error_text("cannot inspect", folder));
    if (!S_ISDIR(info.st_mode)) return std::unexpected(folder.string() + " is not a folder");
    if (info.st_uid != ::geteuid()) return std::unexpected(folder.string() + " belongs to another user");
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        return std::unexpected(system_error_text("cannot restrict", folder));
    }
    return {};
}

}  // namespace pralune::platform
