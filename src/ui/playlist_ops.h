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
// "+ Adicionar" and "+ PDF": the several-files dialog; the chosen files are added and the
// last one opened unless a document is loaded.
void pick_pdfs_and_add(App& app);
// Opens playlist entry `index` as the current document, under the loading transition.
void load_playlist_entry(App& app, std::uint64_t index);
// Closes the document; the playlist stays.
void unload_presentation(App& app);
// Closes the document and empties the playlist.
void clear_playlist_and_unload(App& app);
// "Subir" and "Descer" for entry `index`: swap it with its neighbour; the live entry follows
// its file and the selection moves with the entry. Nothing happens at the ends.
void move_playlist_entry_up(App& app, std::uint64_t index);
void move_playlist_entry_down(App& app, std::uint64_t index);
// "Remover" for entry `index`: the live index follows the entries that stay; a removed live
// entry gives way to its successor (else its predecessor), which is loaded; removing the
// last entry while it is live unloads. The removed path's thumbnail state is forgotten.
void remove_playlist_entry(App& app, std::uint64_t index);
// "Carregar" for entry `index`: inside the playlist and its file is still there.
bool can_load_playlist_entry(const App& app, std::uint64_t index);

// The last component of the path, invalid UTF-8 replaced by U+FFFD, in NFC.
std::string display_file_name(const std::string& path);

}  // namespace pralune::ui
