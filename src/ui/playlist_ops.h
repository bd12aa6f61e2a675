#pragma once
// The App operations that change what is open or listed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pralune::ui {

struct App;

struct AddResult {
    bool accepted = false;
    std::optional<std::uint64_t> last_index;  // playlist index of the last accepted path
};

// Adds the PDF paths (".pdf" in any letter case, valid UTF-8) that are listed already or can
// be appended; selects the last accepted one and, with `load`, opens it.
AddResult add_to_playlist(App& app, std::vector<std::string> paths, bool load);
// The one-file dialog; the chosen file is added and opened.
void pick_pdf_and_load(App& app);
// Opens playlist entry `index` as the current document, under the loading transition.
void load_playlist_entry(App& app, std::uint64_t index);
// Closes the document; the playlist stays.
void unload_presentation(App& app);
// Closes the document and empties the playlist.
void clear_playlist_and_unload(App& app);
// The last component of the path, invalid UTF-8 replaced by U+FFFD, in NFC.
std::string display_file_name(const std::string& path);

}  // namespace pralune::ui
