/*
 * Lists the folders where fonts are installed and searches folders for font files by name. The
 * search treats folders it cannot open as empty, so the list may name folders that do not exist.
 * Results keep the order of the folders, so files from earlier folders come first.
 */
#include "platform/font_folders.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/environment.h"

namespace pralune::platform {

namespace {

// The sizes are compared first because std::equal reads as many characters from `b` as `a` has.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

}  // namespace

std::vector<std::filesystem::path> system_font_folders() {
    std::vector<std::filesystem::path> folders{"/usr/share/fonts", "/usr/local/share/fonts"};
    const std::string home = read_process_env("HOME").value_or("");
    // An empty XDG_DATA_HOME counts as unset; otherwise "fonts" would be looked up under the
    // current directory.
    if (const auto data = read_process_env("XDG_DATA_HOME"); data && !data->empty()) {
        folders.emplace_back(std::filesystem::path(*data) / "fonts");
    } else if (!home.empty()) {
        folders.emplace_back(std::filesystem::path(home) / ".local/share/fonts");
    }
    if (!home.empty()) folders.emplace_back(std::filesystem::path(home) / ".fonts");
    return folders;
}

std::vector<std::filesystem::path> find_font_files(const std::vector<std::filesystem::path>& folders,
                                                   const std::vector<std::string_view>& file_names) {
    std::vector<std::filesystem::path> found;
    for (const auto& folder : folders) {
        std::error_code ec;
        std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied, ec);
        // A missing folder ends up here and is passed over.
        if (ec) continue;
        std::vector<std::filesystem::path> here;
        for (; it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            // After an error in the middle of the walk, the files already found in this folder are
            // kept.
            if (ec) break;
            const std::string name = it->path().filename().string();
            for (auto wanted : file_names) {
                if (same_name(name, wanted)) here.push_back(it->path());
            }
        }
        // Directory order is arbitrary; sort so that every run picks the same file.
        std::sort(here.begin(), here.end());
        // Sorted per folder and then appended, so sorting never moves a file ahead of an earlier
        // folder's.
        found.insert(found.end(), here.begin(), here.end());
    }
    return found;
}

}  // namespace pralune::platform
