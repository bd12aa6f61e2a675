#pragma once
// The presenter desk's "Midia do slide" block: the current slide's video, its loop flag, the
// play/stop and remove buttons and the last video error; and the App operations behind
// them, shared with the V key.
#include <string>
#include <string_view>

#include "platform/program_search.h"
#include "ui/preferences.h"
#include "ui/video_launch.h"

namespace pralune::ui {

struct App;

// The block, `width` points wide.
void slide_media_block(App& app, float width);
// The play/stop and "Remover video" buttons in one row, for the current slide's video.
void slide_video_controls(App& app, const std::string& video_path);

// The first button's text: "Parar video (V)" while a player runs, else by the launch mode.
std::string_view video_button_text(VideoLaunchMode mode, bool player_running);

// The launch inputs of the preferences for this video.
VideoLaunch video_launch_for(const App& app, const std::string& video_path);
// Where the App looks for players: its environment's PATH, then the standard folders.
platform::ProgramSearch player_search(const App& app);
// Starts the current slide's video when it has one: the player is kept in `video_player`
// and `video_error` cleared, or the error text kept. Needs no player running.
void play_slide_video(App& app);
// Kills the running player, waits for it and forgets it (failures do not matter).
void stop_video_player(App& app);
// As stop_video_player, and clears `video_error`: the operator stopped the video.
void stop_slide_video(App& app);
// The file dialog; a chosen path in UTF-8 becomes the current slide's video, looping.
void attach_slide_video(App& app);

}  // namespace pralune::ui
