#pragma once
// Folders nobody but the user can put files in: the session folder, the thumbnail folder
// and the stored library copy's folder all come from here.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace pralune::platform {

// Creates `folder` and every missing parent with mode 0700; folders that already exist are
// left as they are.
std::expected<void, std::string> create_folders(const std::filesystem::path& folder);

// A folder that only the current user can write, at `wanted` when possible: it is created
// there (mode 0700, parents too) or, when it exists, used only when it is a real folder
// owned by the user and not writable by group or others. Otherwise a fresh private folder
// named after `wanted` with a random ending takes its place. Gives the folder's path.
std::expected<std::filesystem::path, std::string> ensure_private_folder(const std::filesystem::path& wanted);

// True when `path` is a real folder (not a link) owned by the user and not writable by
// group or others, so nobody else can have put files in it.
bool is_private_folder(const std::filesystem::path& path);

// `stem` followed by the user's number: a name of this user's own in a shared folder.
std::string per_user_name(std::string_view stem);

// A private folder named `name` in a temporary folder. When that name cannot be had (it is
// someone else's, open to others, a link or a file), a fresh folder with a random ending
// stands in for this owner alone and is removed, with all it holds, when the owner lets go:
// stand-ins never pile up.
class PrivateTempFolder {
public:
    static std::expected<PrivateTempFolder, std::string> open(const std::filesystem::path& temp_folder,
                                                              std::string_view name);
    PrivateTempFolder(PrivateTempFolder&& other) noexcept;
    PrivateTempFolder& operator=(PrivateTempFolder&& other) noexcept;
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;
    ~PrivateTempFolder();

    const std::filesystem::path& path() const { return path_; }
    // True for a stand-in: nobody else will find it under the wanted name.
    bool is_stand_in() const { return stand_in_; }

private:
    PrivateTempFolder(std::filesystem::path path, bool stand_in) : path_(std::move(path)), stand_in_(stand_in) {}
    void remove_stand_in();

    std::filesystem::path path_;
    bool stand_in_ = false;
};

}  // namespace pralune::platform
