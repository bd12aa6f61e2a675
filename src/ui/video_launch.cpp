#include "ui/video_launch.h"

#include <cerrno>
#include <cstring>
#include <fmt/format.h>

#include "platform/file_metadata.h"
#include "platform/version.h"
#include "ui/player_arguments.h"

namespace pralune::ui {

namespace {

// Players and xdg-open talk to the operator through their own windows, not the terminal.
// A start failure is the system's reason alone: the texts around it name the player.
std::expected<platform::ChildProcess, std::string> start(std::string program, std::vector<std::string> arguments) {
    platform::SpawnOptions options;
    options.failure_names_program = false;
    options.argv.push_back(std::move(program));
    options.argv.insert(options.argv.end(), std::make_move_iterator(arguments.begin()),
                        std::make_move_iterator(arguments.end()));
    options.stdout_mode = platform::ChildOutput::Discard;
    options.stderr_mode = platform::ChildOutput::Discard;
    return platform::ChildProcess::spawn(options);
}

using Launched = std::expected<std::optional<platform::ChildProcess>, std::string>;

Launched fullscreen(const VideoLaunch& launch, const platform::ProgramSearch& search) {
    const auto vlc = platform::find_program("vlc", search);
    const auto mpv = platform::find_program("mpv", search);
    const bool use_vlc = launch.prefer_vlc ? vlc.has_value() : !mpv && vlc;
    if (use_vlc) {
        auto child = start(*vlc, vlc_arguments(launch.video_path, launch.screen));
        if (!child) return std::unexpected(format_vlc_launch_error(child.error()));
        return std::move(*child);
    }
    if (mpv) {
        auto child = start(*mpv, mpv_arguments(launch.video_path, launch.screen, launch.monitor));
        if (!child) return std::unexpected(format_mpv_launch_error(child.error()));
        return std::move(*child);
    }
    return std::unexpected(std::string(
        "Para tocar em fullscreen e fechar ao final, instale VLC ou mpv, ou mude Preferencias > Video para usar o "
        "player padrao / customizado."));
}

Launched system_default(const VideoLaunch& launch, const platform::ProgramSearch& search) {
    const auto opener = platform::find_program("xdg-open", search);
    if (!opener) {
        return std::unexpected(fmt::format("Falha ao abrir video (player padrao): {}", std::strerror(ENOENT)));
    }
    auto child = start(*opener, {launch.video_path});
    if (!child) return std::unexpected(fmt::format("Falha ao abrir video (player padrao): {}", child.error()));
    // Dropping the handle leaves xdg-open running; its end is reaped in the background.
    return std::optional<platform::ChildProcess>{};
}

Launched custom(const VideoLaunch& launch) {
    if (!platform::path_metadata_readable(launch.custom_player_path)) {
        return std::unexpected(fmt::format("Executavel nao encontrado: {}", launch.custom_player_path));
    }
    auto child = start(launch.custom_player_path,
                       custom_player_arguments(launch.custom_player_args, launch.video_path, launch.screen));
    if (!child) return std::unexpected(fmt::format("Falha ao abrir video (custom): {}", child.error()));
    return std::move(*child);
}

}  // namespace

std::string format_vlc_launch_error(std::string_view error) { return fmt::format("Falha ao abrir video (VLC): {}", error); }
std::string format_mpv_launch_error(std::string_view error) { return fmt::format("Falha ao abrir video (mpv): {}", error); }

std::vector<std::string> vlc_arguments(const std::string& video_path, std::uint64_t screen) {
    return {"--fullscreen", "--play-and-exit", "--no-video-title-show",
            fmt::format("--qt-fullscreen-screennumber={}", screen), video_path};
}

std::vector<std::string> mpv_arguments(const std::string& video_path, std::uint64_t screen,
                                       const std::optional<PlayerMonitor>& monitor) {
    // mpv's outputs read a screen number differently: its X11 ones (gpu, x11, xv) then take
    // --geometry relative to that screen, and its SDL one (its choice where the display has
    // only a software renderer) ignores screen numbers and opens on the first monitor. With
    // the monitor's own place and size and no screen number, every one of them opens the
    // window over the monitor, and --fs makes it full screen on the monitor it is on, with a
    // window manager or without one.
    if (monitor && monitor->left >= 0 && monitor->top >= 0 && monitor->width > 0 && monitor->height > 0) {
        return {"--fs",
                fmt::format("--geometry={}x{}+{}+{}", monitor->width, monitor->height, monitor->left, monitor->top),
                "--keep-open=no", video_path};
    }
    // --fs-screen picks the monitor only where the window manager can make a window full
    // screen on any monitor; the window is first placed on it with --screen.
    return {fmt::format("--screen={}", screen), "--fs", fmt::format("--fs-screen={}", screen), "--keep-open=no",
            video_path};
}

Launched launch_video(const VideoLaunch& launch, const platform::ProgramSearch& search) {
    if (launch.mode == VideoLaunchMode::CustomCommand && trim_unicode_whitespace(launch.custom_player_path).empty()) {
        return std::unexpected(std::string("Defina o executavel do player em Preferencias > Video."));
    }
    if (launch.video_path.empty()) return std::unexpected(std::string("Arquivo de video vazio"));
    if (!platform::path_metadata_readable(launch.video_path)) {
        return std::unexpected(fmt::format("Video nao encontrado: {}", launch.video_path));
    }
    switch (launch.mode) {
        case VideoLaunchMode::SystemDefault: return system_default(launch, search);
        case VideoLaunchMode::CustomCommand: return custom(launch);
        case VideoLaunchMode::Fullscreen:
        default: return fullscreen(launch, search);
    }
}

}  // namespace pralune::ui
