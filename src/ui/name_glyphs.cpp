/*
 * Checks the texts on show against the font atlas and asks for at most one rebuild per call,
 * however many of them need new characters.
 */
#include "ui/name_glyphs.h"

#include "ui/app.h"
#include "ui/playlist_ops.h"

namespace pralune::ui {

void add_glyphs_of_shown_names(App& app, platform::FramePort& port) {
    FontSet& fonts = app.fonts;
    // Without the regular face at normal size there is nothing to check yet.
    if (!fonts.regular[static_cast<std::size_t>(TextStyle::Normal)]) return;
    bool wanted = false;
    // `|=` still calls the check once `wanted` is true, so no text is passed over.
    auto look = [&](std::string_view text) { wanted |= want_glyphs_for(fonts, text, app.services.fallback_fonts); };
    const Controller& c = app.controller;
    for (const std::string& path : c.playlist) {
        // The shown name is composed (NFC), so it may hold characters the path does not.
        if (!fonts.texts_seen.contains(path)) look(display_file_name(path));
        look(path);
    }
    if (c.current_path) look(*c.current_path);
    if (c.status) look(*c.status);
    for (const auto& [page, video] : c.slide_videos) look(video.path);
    if (app.video_error) look(*app.video_error);
    const Preferences& p = app.preferences;
    for (const std::string* text : {&p.logo_path, &p.custom_player_path, &p.ndi_source_name, &p.ndi_presenter_source_name,
                                    &p.omt_source_name, &p.omt_presenter_source_name}) {
        look(*text);
    }
    if (!wanted) return;
    // The lambda refers to `app.fonts` itself, not to a local, so `app` must outlive the request.
    port.change_fonts([&fonts] { build_font_atlas(fonts); });
    port.request_repaint();
}

}  // namespace pralune::ui
