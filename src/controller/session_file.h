#pragma once
// The session file: a record of the running presentation for outside tools, never read
// back. UI thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "controller/slide_video.h"

namespace pralune {

// Where the state folder is looked up; tests replace the real environment.
struct StateEnvironment {
    // The value of an environment variable, or nothing when it is unset.
    std::function<std::optional<std::string>(const char* name)> variable;
    std::function<std::filesystem::path()> temp_folder;

    static StateEnvironment system();
};

// The path of "session_save.txt" in the state folder, chosen anew on every call, first
// match wins: BRISQUEL_STATE_DIR; LOCALAPPDATA/"Ostrevo/Brisquel"; XDG_STATE_HOME (else
// ~/.local/state)/"Ostrevo/Brisquel"; a private per-user folder in the temporary folder.
// Empty variables count as unset. The folder is created when missing (failures ignored,
// the write then fails). Empty when only the temporary folder is left and no private
// folder of this user can be had there: nothing may then be written or deleted.
std::filesystem::path session_state_path(const StateEnvironment& environment = StateEnvironment::system());

// Deletes the session file, ignoring every failure (a missing file included).
void delete_session_file(const StateEnvironment& environment = StateEnvironment::system());

// The file's bytes: the path, a line feed, the 0-based page, then per video in ascending
// page order a line feed and "video\t{page}\t{1|0}\t{path}". No final line feed; nothing
// is quoted or escaped.
std::string session_text(const std::string& document_path, std::uint64_t current_page,
                         const std::unordered_map<std::uint64_t, SlideVideo>& slide_videos);

}  // namespace pralune
