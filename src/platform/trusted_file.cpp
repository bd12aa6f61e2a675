/*
 * Resolves a path to its real location, then applies one ownership and mode test to the file and
 * to the folder directly holding it; a failed lookup counts as a refusal.
 */
#include "platform/trusted_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace pralune::platform {
namespace {

bool owned_and_closed(const struct stat& st) {
    // Mode 0755 passes; 0775 fails on its group write bit.
    return (st.st_uid == geteuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

bool writable_only_by_user_or_root(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(file, ec);
    if (ec) return false;
    struct stat file_st {};
    struct stat folder_st {};
    if (stat(real.c_str(), &file_st) != 0 || !S_ISREG(file_st.st_mode) || !owned_and_closed(file_st)) return false;
    return stat(real.parent_path().c_str(), &folder_st) == 0 && S_ISDIR(folder_st.st_mode) && owned_and_closed(folder_st);
}

}  // namespace pralune::platform
