/*
 * Turns a bare program name into the path of an executable file. Both searches pass one folder at
 * a time to in_folder, which joins folder and name and keeps the result only if is_executable_file
 * accepts it. The first hit wins, so folder order decides between programs of the same name.
 */
#include "platform/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

namespace pralune::platform {

std::vector<std::string> standard_program_folders() { return {"/usr/local/bin", "/usr/bin", "/snap/bin"}; }

bool is_executable_file(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return ::access(path.c_str(), X_OK) == 0;
}

namespace {

std::optional<std::string> in_folder(std::string_view folder, std::string_view name) {
    if (folder.empty() || folder.front() != '/') return std::nullopt;
    std::string candidate(folder);
    if (candidate.back() != '/') candidate += '/';
    candidate += name;
    if (!is_executable_file(candidate)) return std::nullopt;
    return candidate;
}

}  // namespace

std::optional<std::string> find_in_path(std::string_view name, const EnvReader& env) {
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    const std::optional<std::string> path = env ? env("PATH") : std::nullopt;
    if (!path) return std::nullopt;
    std::string_view rest(*path);
    for (;;) {
        // Without a further colon, substr(0, npos) is the whole rest, so the last entry is tried
        // before the loop ends: "/a:/b" tries /a, then /b.
        const std::size_t colon = rest.find(':');
        if (auto found = in_folder(rest.substr(0, colon), name)) return found;
        if (colon == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

std::optional<std::string> find_program(std::string_view name, const ProgramSearch& search) {
    if (auto found = find_in_path(name, search.env)) return found;
    // find_in_path returns nothing for a refused name too, so the name is checked again before it
    // is joined to the fixed folders.
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    for (const auto& folder : search.folders) {
        if (auto found = in_folder(folder, name)) return found;
    }
    return std::nullopt;
}

}  // namespace pralune::platform
