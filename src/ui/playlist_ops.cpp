/*
 * Changes which PDFs are listed, selected and open, all through the state held in App. Adding, and
 * removing the live entry, go on to load_playlist_entry when a document has to open, and that
 * function sets up the loading transition. Closing goes through drop_document_views, which resets
 * what belonged to the open document. Indexes shift when entries move or leave, so the live index
 * and the selection are adjusted together with the list.
 */
#include "ui/playlist_ops.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/unicode_text.h"
#include "ui/app.h"
#include "ui/slide_media.h"

namespace pralune::ui {

namespace {

bool is_valid_utf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = 0;
        const std::size_t len = platform::decode_utf8_at(text, pos, cp);
        if (len == 0) return false;
        pos += len;
    }
    return true;
}

// Each undecodable byte becomes one U+FFFD (EF BF BD in UTF-8) and decoding resumes at the next
// byte, so the valid text after it survives.
std::string with_replacements(std::string_view text) {
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = 0;
        const std::size_t len = platform::decode_utf8_at(text, pos, cp);
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            ++pos;
        } else {
            out.append(text.substr(pos, len));
            pos += len;
        }
    }
    return out;
}

// extension() includes the dot, hence the length of 4 and the letters at 1 to 3. Only ASCII
// letters are folded, so the result does not depend on the locale. A file named just ".pdf" has no
// extension and is refused.
bool has_pdf_extension(const std::string& path) {
    const std::string ext = std::filesystem::path(path).extension().string();
    if (ext.size() != 4) return false;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(ext[1]) == 'p' && lower(ext[2]) == 'd' && lower(ext[3]) == 'f';
}

// Thumbnails and the selection are left alone, because the playlist can outlive the document;
// clear_playlist_and_unload resets those itself.
void drop_document_views(App& app) {
    app.page_pictures.clear();
    app.seen_pdf_path.clear();
    app.loading_transition = false;
    app.loading_path.reset();
    app.held_preview_path.clear();
    app.preview_job_path.clear();
    app.preview_pixels.reset();
    app.preview_texture.reset();
    app.presenting = false;
}

// The live index stays with its file.
void swap_entries(Controller& c, std::uint64_t a, std::uint64_t b) {
    std::swap(c.playlist[a], c.playlist[b]);
    // An empty current_index equals neither position, so nothing becomes live through a swap.
    if (c.current_index == a) {
        c.current_index = b;
    } else if (c.current_index == b) {
        c.current_index = a;
    }
}

}  // namespace

AddResult add_to_playlist(App& app, std::vector<std::string> paths, bool load) {
    AddResult result;
    for (auto& path : paths) {
        // A refused path is skipped without stopping the rest of the batch.
        if (!is_valid_utf8(path) || !has_pdf_extension(path)) continue;
        // A path already listed counts as accepted and reports its existing position, so choosing
        // it again selects or opens that entry without a duplicate.
        if (auto found = app.controller.find_playlist_item(path)) {
            result.accepted = true;
            result.last_index = *found;
        } else if (app.controller.add_pdf_path(path)) {
            result.accepted = true;
            result.last_index = app.controller.playlist.size() - 1;
        }
    }
    if (result.accepted) {
        app.selected_entry = result.last_index;
        // Of several accepted paths only the last is opened.
        if (load) load_playlist_entry(app, *result.last_index);
    }
    return result;
}

void pick_pdf_and_load(App& app) {
    if (!app.services.pick_pdf_file) return;
    if (auto chosen = app.services.pick_pdf_file()) add_to_playlist(app, {*chosen}, true);
}

void pick_pdfs_and_add(App& app) {
    if (!app.services.pick_pdf_files) return;
    std::vector<std::string> chosen = app.services.pick_pdf_files();
    if (chosen.empty()) return;
    const Controller& c = app.controller;
    // With a document open the new files are only queued and selected, so the presentation is not
    // interrupted.
    add_to_playlist(app, std::move(chosen), !(c.loaded && c.current_path));
}

void load_playlist_entry(App& app, std::uint64_t index) {
    // Done before the attempt to open, so the page pictures are gone even when opening fails and
    // the function returns early.
    app.page_pictures.clear();
    app.seen_pdf_path.clear();
    const std::string path = index < app.controller.playlist.size() ? app.controller.playlist[index] : std::string();
    if (!app.controller.open_playlist_item(index)) return;
    app.selected_entry = index;
    app.loading_transition = true;
    app.loading_path = path;
    // The held preview counts only if it was made for this same path and its pixels have arrived.
    const bool preview_ready = !path.empty() && path == app.held_preview_path && app.preview_pixels.has_value();
    // The screen goes black only when that preference is on and no usable preview will cover the
    // load. With both preferences on, a ready preview keeps it from going black and a missing one
    // does not.
    app.controller.screen_black = app.preferences.cut_to_black_while_loading &&
                                  !(app.preferences.show_next_preview_while_loading && preview_ready);
}

void unload_presentation(App& app) {
    stop_video_player(app);
    app.controller.close_document();
    drop_document_views(app);
}

void clear_playlist_and_unload(App& app) {
    stop_video_player(app);
    app.controller.close_and_clear_playlist();
    drop_document_views(app);
    app.selected_entry.reset();
    // Texture, request and failure records are cleared together, so a path listed again starts
    // with no thumbnail state.
    app.thumb_textures.clear();
    app.thumbs_requested.clear();
    app.thumbs_failed.clear();
}

void move_playlist_entry_up(App& app, std::uint64_t index) {
    Controller& c = app.controller;
    // The first entry has no neighbour above, and the test also keeps index - 1 from wrapping
    // round at 0.
    if (index == 0 || index >= c.playlist.size()) return;
    swap_entries(c, index - 1, index);
    app.selected_entry = index - 1;
}

void move_playlist_entry_down(App& app, std::uint64_t index) {
    Controller& c = app.controller;
    // Covers the last entry, an index past the end and an empty playlist without subtracting from
    // an unsigned size.
    if (index + 1 >= c.playlist.size()) return;
    swap_entries(c, index, index + 1);
    app.selected_entry = index + 1;
}

void remove_playlist_entry(App& app, std::uint64_t index) {
    Controller& c = app.controller;
    // Taken before the erase, because current_index is rewritten below and may then equal index
    // for a different file.
    const bool was_live = c.current_index == index;
    if (index < c.playlist.size()) {
        // A copy, since the erase destroys the string and the path is still needed as the key of
        // the thumbnail records.
        const std::string removed = c.playlist[index];
        c.playlist.erase(c.playlist.begin() + static_cast<std::ptrdiff_t>(index));
        const std::uint64_t n = c.playlist.size();
        if (n == 0) {
            c.current_index.reset();
        } else if (!c.current_index) {
            c.current_index = 0;
        } else if (*c.current_index > index) {
            // The live file slid down one place: with entry 3 live, removing entry 1 makes it
            // entry 2.
            --*c.current_index;
        } else if (*c.current_index == index) {
            // The successor now sits at the same index; if there was none, the new last entry is
            // taken. Removing live entry 2 of three leaves n = 2 and gives min(2, 1) = 1.
            c.current_index = std::min(index, n - 1);
        }
        // Added again later, the path gets a new thumbnail.
        app.thumb_textures.erase(removed);
        app.thumbs_requested.erase(removed);
        app.thumbs_failed.erase(removed);
    }
    if (!c.playlist.empty()) {
        app.selected_entry = std::min<std::uint64_t>(index, c.playlist.size() - 1);
        // The document on show was the removed one, so its replacement is opened. Removing an
        // entry that is not live leaves the open document as it is.
        if (was_live && c.current_index) load_playlist_entry(app, *c.current_index);
    } else if (was_live) {
        clear_playlist_and_unload(app);
    } else {
        app.selected_entry.reset();
    }
}

bool can_load_playlist_entry(const App& app, std::uint64_t index) {
    return index < app.controller.playlist.size() && is_listable_file(app.controller.playlist[index]);
}

std::string display_file_name(const std::string& path) {
    // A trailing separator does not end the last component ("/a/b/" names "b").
    std::string_view trimmed(path);
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
    const std::filesystem::path p(trimmed);
    std::string name = p.filename().string();
    // Paths such as "/" or ".." have no useful last component, so the whole path is shown instead.
    if (name.empty() || name == "." || name == ".." || name == "/") name = path;
    // Repaired before composing, because utf8proc_NFC fails on invalid UTF-8.
    const std::string valid = with_replacements(name);
    utf8proc_uint8_t* composed = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(valid.c_str()));
    // A null result means normalisation failed; the repaired name is still fit to show.
    if (!composed) return valid;
    std::string out(reinterpret_cast<const char*>(composed));
    // utf8proc allocates the result with malloc and leaves it to the caller to free.
    std::free(composed);
    return out;
}

}  // namespace pralune::ui
