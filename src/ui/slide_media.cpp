/*
 * Lets the presenter attach a video to a slide, set its loop flag, play it in an outside player
 * and remove it. The videos sit in the controller's slide_videos map under their page number, and
 * each change made here to that map is followed by save_session. Starting goes through
 * start_video, which fills video_player or video_error; whether video_player holds a value decides
 * what the first button says and does.
 */
#include "ui/slide_media.h"

#include <imgui.h>

#include <fmt/format.h>

#include "platform/unicode_text.h"
#include "ui/app.h"
#include "ui/widgets.h"

namespace pralune::ui {

namespace {

constexpr Rgba ERROR_RED = rgba(255, 0, 0, 255);
constexpr Rgba PLAY_FILL = rgba(31, 119, 130, 255);
constexpr Rgba REMOVE_FILL = rgba(58, 64, 64, 255);
const ImVec2 BUTTON_MIN(0, 28);

// A failed launch leaves no player behind, only its text.
void start_video(App& app, const std::string& video_path) {
    // Three outcomes: an error; a player to hold on to; or success with an empty inner optional,
    // where there is no player to keep and video_player stays as it was.
    auto launched = launch_video(video_launch_for(app, video_path), player_search(app));
    if (!launched) {
        app.video_error = std::move(launched.error());
        return;
    }
    if (*launched) app.video_player = std::move(**launched);
    app.video_error.reset();
}

}  // namespace

std::string_view video_button_text(VideoLaunchMode mode, bool player_running) {
    if (player_running) return "Parar video (V)";
    switch (mode) {
        case VideoLaunchMode::SystemDefault: return "Abrir no player (V)";
        case VideoLaunchMode::CustomCommand: return "Tocar no player (V)";
        case VideoLaunchMode::Fullscreen:
        default: return "Tocar fullscreen (V)";
    }
}

VideoLaunch video_launch_for(const App& app, const std::string& video_path) {
    const Preferences& p = app.preferences;
    VideoLaunch launch{p.video_launch_mode, p.prefer_vlc, p.custom_player_path, p.custom_player_args, video_path,
                       p.target_screen, std::nullopt};
    // target_screen is an index from 0: with two monitors, 0 and 1 give a rectangle, while 2
    // leaves monitor empty and the launch goes ahead without one.
    if (p.target_screen < app.monitors.size()) {
        const MonitorInfo& m = app.monitors[p.target_screen];
        launch.monitor = PlayerMonitor{m.left, m.top, m.width, m.height};
    }
    return launch;
}

platform::ProgramSearch player_search(const App& app) {
    return platform::ProgramSearch{app.services.env, app.services.program_folders};
}

void play_slide_video(App& app) {
    // Without this check a second launch would overwrite video_player, and the first player could
    // no longer be stopped from here.
    if (app.video_player) return;
    const auto found = app.controller.slide_videos.find(app.controller.current_page);
    if (found != app.controller.slide_videos.end()) start_video(app, found->second.path);
}

void stop_video_player(App& app) {
    if (!app.video_player) return;
    // Moved out first, so the App no longer holds the player by the time kill runs.
    auto player = std::move(*app.video_player);
    app.video_player.reset();
    player.kill();  // kills, then reaps it; failures are of no interest here
}

void stop_slide_video(App& app) {
    stop_video_player(app);
    app.video_error.reset();
}

void attach_slide_video(App& app) {
    if (!app.services.pick_video_file) return;
    // Read before the dialog opens, so the video goes to the slide that was current at the click.
    const std::uint64_t page = app.controller.current_page;
    const std::optional<std::string> chosen = app.services.pick_video_file();
    // A cancelled dialog or a path that is not UTF-8 leaves the map and the session untouched.
    if (!chosen || !platform::is_valid_utf8(*chosen)) return;
    app.controller.slide_videos[page] = SlideVideo{*chosen, true};
    app.controller.save_session();
}

void slide_video_controls(App& app, const std::string& video_path) {
    const std::string_view play = video_button_text(app.preferences.video_launch_mode, app.video_player.has_value());
    if (framed_button(play, PLAY_FILL, BUTTON_MIN).clicked) {
        if (app.video_player) {
            stop_slide_video(app);
        } else {
            start_video(app, video_path);
        }
    }
    ImGui::SameLine();
    // A running player goes on: it can still be stopped with V.
    if (framed_button("Remover video", REMOVE_FILL, BUTTON_MIN).clicked) {
        app.controller.slide_videos.erase(app.controller.current_page);
        app.controller.save_session();
    }
}

void slide_media_block(App& app, float width) {
    label("Midia do slide", TextStyle::Normal, LIGHT, true);
    space(8);
    Controller& c = app.controller;
    const auto found = c.slide_videos.find(c.current_page);
    if (found == c.slide_videos.end()) {
        if (framed_button("+ Adicionar video neste slide", PLAY_FILL, BUTTON_MIN).clicked) attach_slide_video(app);
        return;
    }
    // A copy: the buttons below may remove the entry.
    const SlideVideo video = found->second;
    wrapped_label(fmt::format("Video: {}", video.path), TextStyle::Normal, LIGHT, false, width);
    bool loop = video.loop;
    push_colour(ImGuiCol_Text, LIGHT);
    const bool changed = ImGui::Checkbox("Loop", &loop);
    ImGui::PopStyleColor();
    if (changed) {
        // Writes the whole entry back from the copy: the path stays, the new flag replaces the
        // old.
        c.slide_videos[c.current_page] = SlideVideo{video.path, loop};
        c.save_session();
    }
    slide_video_controls(app, video.path);
    if (app.video_error) wrapped_label(*app.video_error, TextStyle::Normal, ERROR_RED, false, width);
}

}  // namespace pralune::ui
