#pragma once
// The operator's settings: built-in defaults at every start, edited in place by the
// preferences window, stored nowhere.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/keys.h"
#include "ui/translate.h"

namespace pralune::ui {

enum class RenderModeChoice : std::uint8_t { Speed = 0, Balanced = 1, Quality = 2 };
enum class NetworkOutputMode : std::uint8_t { Off = 0, Ndi = 1, Omt = 2 };
enum class OmtQuality : std::uint8_t { Low = 0, Medium = 1, High = 2 };
enum class VideoLaunchMode : std::uint8_t { Fullscreen = 0, SystemDefault = 1, CustomCommand = 2 };

// Text on the closed combo box (or the button, for the render mode).
std::string_view closed_label(RenderModeChoice value);
std::string_view closed_label(NetworkOutputMode value);
std::string_view closed_label(OmtQuality value);
std::string_view closed_label(VideoLaunchMode value);
// Text in the opened list of the combo box.
std::string_view list_label(NetworkOutputMode value);
std::string_view list_label(OmtQuality value);
std::string_view list_label(VideoLaunchMode value);

struct Preferences {
    std::string ndi_source_name = "Pralune (Audience)";
    std::string ndi_presenter_source_name = "Pralune (Presenter)";
    std::string omt_source_name = "Pralune (Audience)";
    std::string omt_presenter_source_name = "Pralune (Presenter)";
    std::string logo_path;
    std::string custom_player_path;
    std::string custom_player_args;       // no editor: always empty
    std::uint64_t cache_size_pages = 10;  // 5 to 40
    std::uint64_t ram_limit_mb = 2048;    // shown only
    std::uint64_t target_screen = 0;      // index into the monitor list, never clamped
    std::uint32_t ndi_width = 1920;
    std::uint32_t ndi_height = 1080;
    std::uint32_t ndi_fps = 60;
    std::uint32_t omt_width = 1920;
    std::uint32_t omt_height = 1080;
    std::uint32_t omt_fps = 60;
    std::uint16_t omt_port = 0;            // 0: any free port
    std::uint16_t omt_presenter_port = 0;  // no editor: the presenter sender always takes any port
    bool preferences_open = false;
    bool strict_fullscreen = true;
    bool always_on_top = false;
    bool force_cpu = false;  // shown only
    bool dark_mode = false;
    bool laser_enabled = true;
    bool pen_enabled = false;
    bool send_presenter_view = false;
    bool next_loads_next_pdf = true;
    bool cut_to_black_while_loading = true;
    bool show_next_preview_while_loading = true;
    bool prefer_vlc = true;
    bool rest_api_enabled = false;  // shown only
    RenderModeChoice render_mode = RenderModeChoice::Balanced;  // shown only
    Language language = Language::English;
    NetworkOutputMode network_output_mode = NetworkOutputMode::Off;
    OmtQuality omt_quality = OmtQuality::Medium;
    VideoLaunchMode video_launch_mode = VideoLaunchMode::Fullscreen;
    platform::Key next_key = platform::Key::ArrowRight;
    platform::Key prev_key = platform::Key::ArrowLeft;
    platform::Key black_key = platform::Key::B;
    platform::Key white_key = platform::Key::W;
    platform::Key logo_key = platform::Key::L;

    // The defaults, with the interface language chosen at start.
    explicit Preferences(Language chosen_language) : language(chosen_language) {}
};

}  // namespace pralune::ui
