#include "platform/program_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace pralune::platform {

std::optional<std::filesystem::path> running_program_path() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || path.empty()) return std::nullopt;
    return path;
}

bool is_private_folder(const std::filesystem::path& folder) {
    struct stat st{};
    if (::lstat(folder.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace pralune::platform
