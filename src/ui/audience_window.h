#pragma once
// The audience window: the current slide with the pen strokes and the laser, or the black,
// white or logo screen, in a second native window on the chosen monitor. It has no controls:
// its keys become AudienceCommand codes that the next frame of the main window applies.
#include <imgui.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "controller/pen_stroke.h"
#include "platform/keys.h"
#include "platform_window/window_shell.h"
#include "ui/audience_queue.h"
#include "ui/colors.h"
#include "ui/page_pictures.h"
#include "ui/pen_input.h"

namespace pralune::ui {

struct App;

// What the audience window is handed for one frame.
struct AudienceView {
    std::optional<platform::TextureHandle> page_texture;  // absent while the page is not rendered
    std::optional<SlidePoint> laser;
    bool black = false, white = false, logo = false;
    std::optional<platform::TextureHandle> logo_texture;
    platform::Key logo_key = platform::Key::L;
    std::vector<PenStroke> strokes;          // a copy of the current page's strokes
    std::vector<SlidePoint> current_stroke;  // the stroke in progress
    bool strict_fullscreen = true;
    SharedAudienceQueue queue;
    bool just_started = false;  // presenting was switched on less than 0.4 s ago
    // Written by the window's frame: the box it drew the page into, in pixels, for the
    // pictures made after it.
    std::shared_ptr<PixelSize> drawn_box;
};

inline constexpr float AUDIENCE_STROKE_WIDTH = 5.0f;
inline constexpr float AUDIENCE_LASER_RADIUS = 12.0f;
inline constexpr float AUDIENCE_MARGIN = 8.0f;

// White for the white screen (unless black is on too), else black: the window's background.
Rgba audience_fill(const AudienceView& view);
// Whole seconds 0 and nanoseconds below 400,000,000 since presenting was switched on.
bool presenting_started_recently(const std::optional<std::chrono::steady_clock::time_point>& since,
                                 std::chrono::steady_clock::time_point now);
AudienceView audience_view(App& app, platform::FramePort& port, std::chrono::steady_clock::time_point now);
// The box the window draws its page into: what its last frame drew into, else the window's
// size inside its margins.
PixelSize audience_page_box(const App& app);
// Position and size of the chosen monitor (0, 0, 1920 x 1080 past the list), the translated
// title, full screen and undecorated under "Force Strict Fullscreen".
platform::SecondaryWindow audience_window_spec(const App& app);
// While presenting: notes when it began and shows the window for this frame. Otherwise
// forgets when it began, which closes the window.
void show_audience_window(App& app, platform::FramePort& port, std::chrono::steady_clock::time_point now);

// A value that changes whenever what the window shows changes; nothing while it animates
// (the spinner of a page not rendered yet).
std::optional<std::uint64_t> audience_content_key(const AudienceView& view);

// The commands the window's keys give, one per press in arrival order: Escape Close; F5
// TogglePresenting and the logo key ToggleLogo, on a press but not its repeats and not
// while the key guard holds; Right, Page Down or Space Next; Left or Page Up Previous.
// A close request adds Close last.
std::vector<AudienceCommand> audience_commands(const platform::WindowInput& input, platform::Key logo_key,
                                               bool key_guard);
// Appends a command to the queue; dropped when its lock is poisoned.
void push_audience_command(const SharedAudienceQueue& queue, AudienceCommand command);

// One frame of the window, drawn in its own GUI context: pushes the commands of its keys,
// sets the theme and fills a central panel with audience_content.
void audience_viewport_ui(const AudienceView& view, const platform::WindowInput& input);
// Black or white: nothing. Logo: the logo picture fitted, or nothing. No page yet: a
// spinner. Otherwise the slide with its strokes and laser.
void audience_content(bool blank, bool logo, const AudienceView& view);
// Adds the texture fitted into `available` (aspect kept) and centred; gives its rectangle.
SlideRect audience_slide_image(const platform::TextureHandle& texture, ImVec2 available);
// The slide fitted and centred, then strokes of two points and more, the live stroke and the
// laser disc painted onto it, clipped to it. Gives the slide's rectangle.
SlideRect audience_canvas(const platform::TextureHandle& page, ImVec2 available, const std::vector<PenStroke>& strokes,
                          const std::vector<SlidePoint>& live, const std::optional<SlidePoint>& laser);

}  // namespace pralune::ui
