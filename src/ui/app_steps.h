#pragma once
// The steps of App::update, in frame order; each is usable on its own by tests.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "controller/pen_stroke.h"
#include "platform/keys.h"
#include "platform_window/window_shell.h"
#include "ui/audience_queue.h"
#include "ui/frame_context.h"

namespace pralune::ui {

struct App;

inline constexpr std::chrono::milliseconds BUSY_REPAINT{50};
inline constexpr std::chrono::seconds QA_SCREENSHOT_DELAY{4};
inline constexpr std::chrono::seconds UPDATE_RECHECK{21'600};

// Strictly more than `limit` has passed.
bool more_than(std::chrono::steady_clock::duration elapsed, std::chrono::steady_clock::duration limit);

// Closes the main window from inside the program; a close the user asks for goes through
// close_request_step. Both delete the session file.
void close_main_window(App& app, platform::FramePort& port);
void qa_capture_step(App& app, platform::FramePort& port, const platform::WindowInput& input);
void close_request_step(App& app, const platform::WindowInput& input);
void apply_theme(bool dark_mode);
void apply_render_width(App& app);
void apply_cache_size(App& app);
void poll_render_results(App& app, platform::FramePort& port);
void poll_update_status(App& app, platform::FramePort& port);
void six_hour_recheck(App& app, std::chrono::steady_clock::time_point now);
void watch_video_player(App& app, platform::FramePort& port);
void end_loading_transition(App& app);
void drop_textures_of_other_path(App& app);
void handle_thumbnail_results(App& app, platform::FramePort& port);
void send_thumbnail_jobs(App& app);
void refresh_system_figures(App& app, platform::FramePort& port, std::chrono::steady_clock::time_point now);
// The input step; false when V stopped a running player and the frame ends here.
bool input_step(App& app, const platform::WindowInput& input, std::chrono::steady_clock::time_point now);
void handle_dropped_files(App& app, const std::vector<std::string>& dropped);
void load_logo(App& app, platform::FramePort& port);

// What the audience window is handed for one frame.
struct AudienceView {
    std::optional<platform::TextureHandle> page_texture;  // absent while the page is not rendered
    std::optional<SlidePoint> laser;
    bool black = false, white = false, logo = false;
    std::optional<platform::TextureHandle> logo_texture;
    platform::Key logo_key = platform::Key::L;
    std::vector<PenStroke> strokes;        // a copy of the current page's strokes
    std::vector<SlidePoint> current_stroke;  // the stroke in progress
    bool strict_fullscreen = true;
    SharedAudienceQueue queue;
    bool just_started = false;  // presenting was switched on less than 0.4 s ago
};

// Whole seconds 0 and nanoseconds below 400,000,000 since presenting was switched on.
bool presenting_started_recently(const std::optional<std::chrono::steady_clock::time_point>& since,
                                 std::chrono::steady_clock::time_point now);
AudienceView audience_view(App& app, platform::FramePort& port, std::chrono::steady_clock::time_point now);
// Position and size of the chosen monitor (0, 0, 1920 x 1080 past the list), the translated
// title, full screen and undecorated under "Force Strict Fullscreen".
platform::SecondaryWindow audience_window_spec(const App& app);
void show_audience_window(App& app, platform::FramePort& port, std::chrono::steady_clock::time_point now);


}  // namespace pralune::ui
