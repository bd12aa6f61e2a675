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
#include "ui/audience_window.h"
#include "ui/frame_context.h"

namespace pralune::ui {

struct App;

inline constexpr std::chrono::milliseconds BUSY_REPAINT{50};
inline constexpr std::chrono::seconds QA_SCREENSHOT_DELAY{4};
inline constexpr std::chrono::seconds UPDATE_RECHECK{21'600};
// The figures are refreshed once more than a second has passed.
inline constexpr std::chrono::milliseconds SYSTEM_FIGURES_WAKE{1001};

// Strictly more than `limit` has passed.
bool more_than(std::chrono::steady_clock::duration elapsed, std::chrono::steady_clock::duration limit);

// Closes the main window from inside the program; a close the user asks for goes through
// close_request_step. Both delete the session file.
void close_main_window(App& app, platform::FramePort& port);
void qa_capture_step(App& app, platform::FramePort& port, const platform::WindowInput& input);
void close_request_step(App& app, const platform::WindowInput& input);
void apply_theme(bool dark_mode);
// The monitor list follows the window system's: a monitor lit, dark, moved or resized.
void follow_display_change(App& app, const platform::WindowInput& input);
void apply_render_width(App& app);
void apply_cache_size(App& app);
void poll_render_results(App& app, platform::FramePort& port);
void poll_update_status(App& app, platform::FramePort& port);
void six_hour_recheck(App& app, std::chrono::steady_clock::time_point now);
// Notes a player that ended, and tells the shell to keep the running one from the keyboard.
void watch_video_player(App& app, platform::FramePort& port);
void end_loading_transition(App& app);
void drop_textures_of_other_path(App& app);
void handle_thumbnail_results(App& app, platform::FramePort& port);
void send_thumbnail_jobs(App& app);
// While thumbnail or preview jobs are out, asks for a wake BUSY_REPAINT on (one at a time),
// so that their results show without input and nothing is drawn while they are awaited.
void watch_thumbnail_jobs(App& app, platform::FramePort& port, std::chrono::steady_clock::time_point now);
// That wake: a frame when a result has come (or the worker ended), else the next wake.
void wake_for_thumbnail_results(App& app, platform::FramePort& port, std::chrono::steady_clock::time_point now);
// Refreshes the CPU and memory figures when due, notes them as shown by this frame and asks
// for a wake at the next refresh.
void refresh_system_figures(App& app, platform::FramePort& port, std::chrono::steady_clock::time_point now);
// The wake between frames: refreshes the figures when due and asks for a frame only when a
// shown figure changed, then for the next wake.
void wake_for_system_figures(App& app, platform::FramePort& port, std::chrono::steady_clock::time_point now);
// The press is of the configured next key, Space or Page Down.
bool next_key_pressed(platform::KeyPress press, platform::Key next_key);
// The press is of the configured previous key or Page Up.
bool prev_key_pressed(platform::KeyPress press, platform::Key prev_key);
// The input step: the audience queue, then every key press in arrival order: Escape, the
// shortcut keys, F5 and V. While a text field has the keyboard only Escape, Page Up and
// Page Down act; a key's repeats act only as steps. False when V stopped a running player:
// the frame ends then with end_frame_after_player_stop.
bool input_step(App& app, const platform::WindowInput& input, std::chrono::steady_clock::time_point now);
// The end of a frame that V cut short: its dropped files wait for the next frame, and the
// audience window stays up.
void end_frame_after_player_stop(App& app, platform::FramePort& port, const platform::WindowInput& input,
                                 std::chrono::steady_clock::time_point now);
void handle_dropped_files(App& app, const std::vector<std::string>& dropped);
void load_logo(App& app, platform::FramePort& port);

}  // namespace pralune::ui
