/*
 * Copies the preferences into feed settings and the controller's state into a scene, then passes
 * both to the feed driver along with the App's output records. The driver's answer may hold a time
 * at which it wants to run again, which becomes a repaint request.
 */
#include "ui/network_feeds.h"

#include "ndi_output/ndi_feed_sender.h"
#include "omt_output/omt_feed_sender.h"
#include "ui/app.h"

namespace pralune::ui {

namespace {

// The view borrows the picture's pixels, so the picture must stay alive and unchanged while the
// view is in use.
std::optional<PixelsView> view_of(const std::optional<Picture>& picture) {
    if (!picture) return std::nullopt;
    return PixelsView{&picture->pixels, picture->width, picture->height};
}

}  // namespace

FeedStarters real_feed_starters() {
    return FeedStarters{start_ndi_feed, [](const OmtFeedSettings& s) { return start_omt_feed(s); }};
}

FeedSettings feed_settings(const App& app) {
    const Preferences& p = app.preferences;
    FeedSettings s;
    s.mode = static_cast<FeedMode>(p.network_output_mode);
    s.send_presenter_view = p.send_presenter_view;
    s.ndi_name = p.ndi_source_name;
    s.ndi_presenter_name = p.ndi_presenter_source_name;
    s.ndi_format = {p.ndi_width, p.ndi_height, p.ndi_fps};
    s.omt_name = p.omt_source_name;
    s.omt_presenter_name = p.omt_presenter_source_name;
    s.omt_format = {p.omt_width, p.omt_height, p.omt_fps};
    s.omt_quality = static_cast<std::uint8_t>(p.omt_quality);
    s.omt_port = p.omt_port;
    s.omt_presenter_port = p.omt_presenter_port;
    return s;
}

FeedScene feed_scene(const App& app) {
    const Controller& c = app.controller;
    FeedScene s;
    // Borrowed too: the scene must not outlive the App.
    s.cache = &c.page_cache;
    s.current_page = c.current_page;
    s.page_count = c.page_count;
    s.generation = c.generation;
    s.loaded = c.loaded;
    s.black = c.screen_black;
    s.white = c.screen_white;
    s.logo = c.screen_logo;
    // A page without an entry leaves the scene's strokes at their default; looking it up with
    // `find` adds nothing to the map.
    if (auto it = c.strokes.find(c.current_page); it != c.strokes.end()) s.strokes = it->second;
    s.current_stroke = c.current_stroke;
    s.laser = c.laser;
    s.logo_generation = app.logo_generation;
    s.logo_pixels = view_of(app.logo_pixels);
    // The held preview counts only while its path equals the one being loaded, so a picture kept
    // for another document is not sent.
    const bool preview_shown = app.loading_transition && app.preferences.show_next_preview_while_loading &&
                               app.loading_path && *app.loading_path == app.held_preview_path && app.preview_pixels;
    if (preview_shown) {
        s.preview_path = app.held_preview_path;
        s.preview_pixels = view_of(app.preview_pixels);
    }
    return s;
}

void drive_network_feeds(App& app, platform::FramePort& port, std::chrono::steady_clock::time_point now) {
    const FeedDriveResult result = pralune::drive_network_feeds(app.ndi_outputs, app.omt_outputs, feed_settings(app),
                                                                feed_scene(app), app.services.feed_starters, now);
    if (!result.wake_at) return;
    // Rounding up keeps the repaint from coming before the wake time: 2.3 ms left becomes 3 ms,
    // where 2 ms would be too early. A time already reached gives zero or less and repaints at
    // once.
    const auto delay = std::chrono::ceil<std::chrono::milliseconds>(*result.wake_at - now);
    if (delay.count() <= 0) {
        port.request_repaint();
    } else {
        port.request_repaint_after(delay);
    }
}

}  // namespace pralune::ui
