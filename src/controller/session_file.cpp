#include "controller/session_file.h"

#include <algorithm>
#include <span>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "controller/controller.h"
#include "platform/environment.h"
#include "platform/file_replace.h"
#include "platform/private_folder.h"
#include "platform/temporary_folder.h"

namespace pralune {
namespace {

constexpr const char* SESSION_FILE_NAME = "session_save.txt";
constexpr const char* VENDOR_FOLDER = "Ostrevo/Brisquel";

std::optional<std::string> non_empty(const StateEnvironment& environment, const char* name) {
    if (!environment.variable) return std::nullopt;
    auto value = environment.variable(name);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

// The folder the user's environment names, if any.
std::optional<std::filesystem::path> configured_state_folder(const StateEnvironment& environment) {
    if (auto dir = non_empty(environment, "BRISQUEL_STATE_DIR")) return std::filesystem::path(*dir);
    if (auto dir = non_empty(environment, "LOCALAPPDATA")) return std::filesystem::path(*dir) / VENDOR_FOLDER;
    // Relative XDG paths are invalid by that standard and ignored.
    if (auto dir = non_empty(environment, "XDG_STATE_HOME"); dir && dir->front() == '/') {
        return std::filesystem::path(*dir) / VENDOR_FOLDER;
    }
    if (auto home = non_empty(environment, "HOME")) {
        return std::filesystem::path(*home) / ".local" / "state" / VENDOR_FOLDER;
    }
    return std::nullopt;
}

}  // namespace

StateEnvironment StateEnvironment::system() {
    return {
        platform::read_process_env,
        [] { return platform::temporary_folder().value_or("/tmp"); },
    };
}

std::filesystem::path session_state_path(const StateEnvironment& environment) {
    if (auto folder = configured_state_folder(environment)) {
        (void)platform::create_folders(*folder);
        return *folder / SESSION_FILE_NAME;
    }
    // Others can write the temporary folder: only a folder of our own there will do.
    const std::filesystem::path temp = environment.temp_folder ? environment.temp_folder() : "/tmp";
    auto folder = platform::PrivateTempFolder::open(temp, platform::per_user_name("pralune_state_"));
    // A stand-in folder with a random name would be a new one on every call, so later
    // writes and deletes would miss the file: go without a session file instead (the
    // stand-in goes with `folder`).
    if (!folder || folder->is_stand_in()) return {};
    return folder->path() / SESSION_FILE_NAME;
}

void delete_session_file(const StateEnvironment& environment) {
    const auto path = session_state_path(environment);
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

std::string session_text(const std::string& document_path, std::uint64_t current_page,
                         const std::unordered_map<std::uint64_t, SlideVideo>& slide_videos) {
    std::string text = document_path + "\n" + std::to_string(current_page);
    std::vector<std::pair<std::uint64_t, const SlideVideo*>> videos;
    videos.reserve(slide_videos.size());
    for (const auto& [page, video] : slide_videos) videos.emplace_back(page, &video);
    std::ranges::sort(videos, {}, &std::pair<std::uint64_t, const SlideVideo*>::first);
    for (const auto& [page, video] : videos) {
        text += "\nvideo\t" + std::to_string(page) + (video->loop ? "\t1\t" : "\t0\t") + video->path;
    }
    return text;
}

void Controller::save_session() const {
    if (!current_path) return;
    const auto path = session_state_path(state_environment);
    if (path.empty()) return;
    const std::string text = session_text(*current_path, current_page, slide_videos);
    (void)platform::replace_file_with_bytes(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace pralune
