#include "ui/playlist_ops.h"

#include <utf8proc.h>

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

bool has_pdf_extension(const std::string& path) {
    const std::string ext = std::filesystem::path(path).extension().string();
    if (ext.size() != 4) return false;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(ext[1]) == 'p' && lower(ext[2]) == 'd' && lower(ext[3]) == 'f';
}

void drop_document_views(App& app) {
    app.page_textures.clear();
    app.seen_pdf_path.clear();
    app.loading_transition = false;
    app.loading_path.reset();
    app.held_preview_path.clear();
    app.preview_job_path.clear();
    app.preview_pixels.reset();
    app.preview_texture.reset();
    app.presenting = false;
}

}  // namespace

AddResult add_to_playlist(App& app, std::vector<std::string> paths, bool load) {
    AddResult result;
    for (auto& path : paths) {
        if (!is_valid_utf8(path) || !has_pdf_extension(path)) continue;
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
        if (load) load_playlist_entry(app, *result.last_index);
    }
    return result;
}

void pick_pdf_and_load(App& app) {
    if (!app.services.pick_pdf_file) return;
    if (auto chosen = app.services.pick_pdf_file()) add_to_playlist(app, {*chosen}, true);
}

void load_playlist_entry(App& app, std::uint64_t index) {
    app.page_textures.clear();
    app.seen_pdf_path.clear();
    const std::string path = index < app.controller.playlist.size() ? app.controller.playlist[index] : std::string();
    if (!app.controller.open_playlist_item(index)) return;
    app.selected_entry = index;
    app.loading_transition = true;
    app.loading_path = path;
    const bool preview_ready = !path.empty() && path == app.held_preview_path && app.preview_pixels.has_value();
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
    app.thumb_textures.clear();
    app.thumbs_requested.clear();
    app.thumbs_failed.clear();
}

std::string display_file_name(const std::string& path) {
    const std::filesystem::path p(path);
    std::string name = p.has_filename() ? p.filename().string() : path;
    if (name.empty()) name = path;
    const std::string valid = with_replacements(name);
    utf8proc_uint8_t* composed = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(valid.c_str()));
    if (!composed) return valid;
    std::string out(reinterpret_cast<const char*>(composed));
    std::free(composed);
    return out;
}

}  // namespace pralune::ui
