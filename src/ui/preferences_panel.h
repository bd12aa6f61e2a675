#pragma once
// The preferences window: a side panel on the right of the main window with six tabs whose
// widgets write straight into the App's preference fields. A change is in force from the
// frame in which it is made; nothing is applied later and nothing is saved.
//
// UI thread only. The "Browse" dialog blocks the frame until it closes.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "ui/frame_context.h"
#include "ui/monitors.h"
#include "ui/preferences.h"

namespace pralune::ui {

struct App;

// The references through which the panel edits the preferences; valid for one frame.
struct PreferencesView {
    bool& close;  // false at the start of the frame; set by "Fechar"
    App& app;     // "Limpar desenhos" (its Controller), the file dialog and the link opener
    bool& strict_fullscreen;
    bool& always_on_top;
    RenderModeChoice& render_mode;
    std::uint64_t& cache_size_pages;
    std::uint64_t& ram_limit_mb;
    bool& force_cpu;
    bool& dark_mode;
    bool& laser_enabled;
    bool& pen_enabled;
    NetworkOutputMode& network_output_mode;
    std::string& ndi_source_name;
    std::string& ndi_presenter_source_name;
    std::uint32_t& ndi_width;
    std::uint32_t& ndi_height;
    std::uint32_t& ndi_fps;
    std::string& omt_source_name;
    std::string& omt_presenter_source_name;
    std::uint32_t& omt_width;
    std::uint32_t& omt_height;
    std::uint32_t& omt_fps;
    OmtQuality& omt_quality;
    std::uint16_t& omt_port;
    bool& send_presenter_view;
    std::string& logo_path;
    bool& next_loads_next_pdf;
    bool& cut_to_black_while_loading;
    bool& show_next_preview_while_loading;
    VideoLaunchMode& video_launch_mode;
    bool& prefer_vlc;
    std::string& custom_player_path;
    platform::Key& next_key;
    platform::Key& prev_key;
    platform::Key& black_key;
    platform::Key& logo_key;
    std::uint64_t& target_screen;
    bool& rest_api_enabled;
    std::vector<MonitorInfo>& monitors;
    std::chrono::steady_clock::time_point& monitors_enumerated_at;
    std::uint8_t& preferences_tab;  // 0 to 5
    FrameContext& frame;            // the window-level command, the frame's time
};

// The view of this frame over the App's fields.
PreferencesView preferences_view(App& app, bool& close, FrameContext& frame);

// Lays out the window in the current panel.
void preferences_panel(PreferencesView& view);

// Tab titles in tab order.
inline constexpr const char* PREFERENCES_TABS[] = {"Geral", "Perf.", "Rede", "Video", "Pro", "Atalhos"};

// A drag value of whole numbers: 0.25 per point of pointer movement, clamped to its range.
bool drag_whole(const char* id, std::uint32_t& value, std::uint32_t min, std::uint32_t max, float width);
bool drag_whole(const char* id, std::uint16_t& value, std::uint16_t min, std::uint16_t max, float width);

// "Always on Top (Presenter)": in the frame it is toggled, the main window's level follows.
void always_on_top_checkbox(bool& always_on_top, platform::FramePort& port);

// "Browse": a chosen file whose path is valid UTF-8 replaces the logo path; a cancelled
// dialog or any other path changes nothing.
void browse_logo(std::string& logo_path, const App& app);

}  // namespace pralune::ui
