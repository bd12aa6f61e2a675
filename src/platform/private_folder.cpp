#include "platform/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

namespace pralune::platform {

bool is_private_folder(const std::filesystem::path& path) {
    struct stat st {};
    // lstat: a symbolic link planted at the name is never followed.
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::expected<void, std::string> create_folders(const std::filesystem::path& folder) {
    std::filesystem::path prefix;
    // For "/a/b" the prefixes are "/", "/a" and "/a/b"; those already there answer EEXIST and are
    // passed over.
    for (const auto& part : folder) {
        prefix /= part;
        if (mkdir(prefix.c_str(), 0700) == 0 || errno == EEXIST) continue;
        return std::unexpected("cannot create " + prefix.string() + ": " + std::strerror(errno));
    }
    // EEXIST also comes back for a plain file, so the end result is checked. stat follows links,
    // so a link to a folder is accepted here.
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return std::unexpected(folder.string() + " is not a folder");
    }
    return {};
}

std::expected<std::filesystem::path, std::string> ensure_private_folder(const std::filesystem::path& wanted) {
    std::error_code ignored;
    // An error here needs no report: without the parent, mkdir and mkdtemp below fail too, and the
    // latter's reason is returned.
    if (wanted.has_parent_path()) std::filesystem::create_directories(wanted.parent_path(), ignored);
    if (mkdir(wanted.c_str(), 0700) == 0) {
        // The umask may have taken the owner's own bits away.
        chmod(wanted.c_str(), 0700);
    }
    if (is_private_folder(wanted)) return wanted;

    // mkdtemp overwrites the six X's in place, so afterwards pattern holds the real name.
    std::string pattern = wanted.string() + "XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return std::unexpected("cannot create a private folder beside " + wanted.string() + ": " +
                               std::strerror(errno));
    }
    return std::filesystem::path(pattern);
}

std::string per_user_name(std::string_view stem) { return std::string(stem) + std::to_string(::geteuid()); }

std::expected<PrivateTempFolder, std::string> PrivateTempFolder::open(const std::filesystem::path& temp_folder,
                                                                      std::string_view name) {
    const std::filesystem::path wanted = temp_folder / name;
    auto used = ensure_private_folder(wanted);
    if (!used) return std::unexpected(used.error());
    const bool stand_in = *used != wanted;
    return PrivateTempFolder(std::move(*used), stand_in);
}

// Clearing the other's flag keeps its destructor from deleting the folder that now belongs here.
PrivateTempFolder::PrivateTempFolder(PrivateTempFolder&& other) noexcept
    : path_(std::move(other.path_)), stand_in_(std::exchange(other.stand_in_, false)) {}

PrivateTempFolder& PrivateTempFolder::operator=(PrivateTempFolder&& other) noexcept {
    if (this != &other) {
        remove_stand_in();
        path_ = std::move(other.path_);
        stand_in_ = std::exchange(other.stand_in_, false);
    }
    return *this;
}

PrivateTempFolder::~PrivateTempFolder() { remove_stand_in(); }

void PrivateTempFolder::remove_stand_in() {
    if (!stand_in_) return;
    stand_in_ = false;
    // Made by mkdtemp for this owner alone, so everything in it is ours.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace pralune::platform
