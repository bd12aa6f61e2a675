#pragma once
// Starting a slide's video in an external player: VLC or mpv full screen on the audience
// monitor, the system's default player, or the operator's own program.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"
#include "platform/program_search.h"
#include "ui/preferences.h"

namespace pralune::ui {

// Where the audience monitor lies, in virtual-desktop pixels.
struct PlayerMonitor {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    bool operator==(const PlayerMonitor&) const = default;
};

// What one launch is given: the video preferences and the current slide's video.
struct VideoLaunch {
    VideoLaunchMode mode = VideoLaunchMode::Fullscreen;  // a value past the enum acts as Fullscreen
    bool prefer_vlc = true;
    std::string custom_player_path;  // mode 2: the program, as typed
    std::string custom_player_args;  // mode 2: the argument template
    std::string video_path;
    std::uint64_t screen = 0;        // the audience monitor's index, handed to the player as is
    std::optional<PlayerMonitor> monitor;  // that monitor's place, where the monitor list has it
};

// A started player to watch (VLC, mpv or the custom program), nothing in the system-default
// mode (that child is reaped in the background and not watched), or the operator's error
// text. Never waits for the player.
std::expected<std::optional<platform::ChildProcess>, std::string> launch_video(
    const VideoLaunch& launch, const platform::ProgramSearch& search = {});

std::string format_vlc_launch_error(std::string_view error);
std::string format_mpv_launch_error(std::string_view error);

// VLC's and mpv's arguments after the program, in order. mpv is placed by the monitor's
// position where it is known, else by its screen number.
std::vector<std::string> vlc_arguments(const std::string& video_path, std::uint64_t screen);
std::vector<std::string> mpv_arguments(const std::string& video_path, std::uint64_t screen,
                                       const std::optional<PlayerMonitor>& monitor = std::nullopt);

}  // namespace pralune::ui
