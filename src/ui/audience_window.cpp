/*
 * Builds and draws the second window that shows the current slide to the room. Each main-window
 * frame calls show_audience_window, which gathers the app's state into an AudienceView, derives a
 * content key from it and hands the shell a window whose draw callback holds that view. When the
 * callback runs, it turns key presses into queued commands and then paints the blank, logo,
 * spinner or slide state. Two things flow back through shared pointers in the view: the commands,
 * and the size of the box just drawn, which sets the size asked for when the next page picture is
 * requested.
 */
#include "ui/audience_window.h"

#include <algorithm>
#include <bit>
#include <string>

#include "ui/app.h"
#include "ui/layout.h"
#include "ui/slide_view.h"
#include "ui/translate.h"

namespace pralune::ui {

namespace {

using platform::Key;

constexpr std::chrono::milliseconds SPINNER_FRAME{33};

// FNV-1a over the values the window shows.
struct ContentHash {
    std::uint64_t value = 0xcbf29ce484222325ull;
    // Takes the eight bytes lowest first, so every value feeds the same number of bytes, and the
    // order of the add calls affects the result.
    void add(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            value ^= (v >> (i * 8)) & 0xFF;
            value *= 0x100000001b3ull;
        }
    }
    // Packs the raw bits of x above those of y, so the smallest change in either coordinate
    // reaches the hash, with no rounding.
    void add(SlidePoint p) {
        add((std::uint64_t(std::bit_cast<std::uint32_t>(p.x)) << 32) | std::bit_cast<std::uint32_t>(p.y));
    }
    // The count goes in first to mark where a list ends: strokes of 2 and 1 points hash
    // differently from strokes of 1 and 2 made of the same three points.
    void add(const std::vector<SlidePoint>& points) {
        add(points.size());
        for (const auto& p : points) add(p);
    }
};

std::uint64_t texture_serial(const std::optional<platform::TextureHandle>& t) {
    return t && *t ? (*t)->serial() : 0;
}

// Half the spare room goes before the picture: a size of 32 in 100 starts 34 in. Where the size
// exceeds the room, the offset stays 0 instead of going negative.
ImVec2 centred_origin(ImVec2 start, ImVec2 available, ImVec2 size) {
    return ImVec2(start.x + std::max(0.0f, (available.x - size.x) / 2), start.y + std::max(0.0f, (available.y - size.y) / 2));
}

}  // namespace

Rgba audience_fill(const AudienceView& view) {
    return view.white && !view.black ? rgba(255, 255, 255, 255) : rgba(0, 0, 0, 255);
}

// True at 399 ms and false at 400 ms; a start later than `now` also gives false. audience_view
// stores the result as just_started, which becomes the key guard in audience_commands.
bool presenting_started_recently(const std::optional<Clock::time_point>& since, Clock::time_point now) {
    if (!since) return false;
    const auto elapsed = now - *since;
    return elapsed >= Clock::duration::zero() && elapsed < std::chrono::milliseconds(400);
}

// Strokes and laser are copied, so later edits to the controller don't reach this view. The queue
// and drawn_box stay shared with the app, as the window writes to both.
AudienceView audience_view(App& app, platform::FramePort& port, Clock::time_point now) {
    const Controller& c = app.controller;
    AudienceView view;
    view.page_texture = page_picture(app, port, c.current_page, PictureView::Audience, audience_page_box(app));
    view.laser = c.laser;
    view.black = c.screen_black;
    view.white = c.screen_white;
    view.logo = c.screen_logo;
    view.logo_texture = app.logo_texture;
    view.logo_key = app.preferences.logo_key;
    if (auto found = c.strokes.find(c.current_page); found != c.strokes.end()) view.strokes = found->second;
    view.current_stroke = c.current_stroke;
    view.strict_fullscreen = app.preferences.strict_fullscreen;
    view.queue = app.audience_queue;
    view.just_started = presenting_started_recently(app.presenting_since, now);
    view.drawn_box = app.audience_drawn_box;
    return view;
}

// An empty box counts as not drawn yet. On a 1920 x 1080 monitor the fallback is then 1904 x 1064,
// as the margin of 8 comes off both sides.
PixelSize audience_page_box(const App& app) {
    if (app.audience_drawn_box && !app.audience_drawn_box->empty()) return *app.audience_drawn_box;
    const platform::SecondaryWindow window = audience_window_spec(app);
    return box_of(float(window.width) - 2 * AUDIENCE_MARGIN, float(window.height) - 2 * AUDIENCE_MARGIN);
}

platform::SecondaryWindow audience_window_spec(const App& app) {
    platform::SecondaryWindow window;
    window.key = "audience_view";
    window.title = std::string(translate(app.preferences.language, "audience_view"));
    // The shell places it by the monitor: nowhere while the index is past the list.
    window.monitor = static_cast<std::size_t>(app.preferences.target_screen);
    if (app.preferences.target_screen < app.monitors.size()) {
        const MonitorInfo& m = app.monitors[app.preferences.target_screen];
        window.left = m.left;
        window.top = m.top;
        window.width = m.width;
        window.height = m.height;
    }
    window.fullscreen = app.preferences.strict_fullscreen;
    window.decorated = !app.preferences.strict_fullscreen;
    return window;
}

// Tests the states in the order audience_content draws them: blank, logo, page. Each return leaves
// out what that state hides, so a stroke added under a black screen keeps the key unchanged.
std::optional<std::uint64_t> audience_content_key(const AudienceView& v) {
    const bool blank = v.black || v.white;
    if (!blank && !v.logo && !v.page_texture) return std::nullopt;
    ContentHash h;
    // One bit per screen flag: black with logo gives 1 + 4 = 5.
    h.add((std::uint64_t(v.black) << 0) | (std::uint64_t(v.white) << 1) | (std::uint64_t(v.logo) << 2));
    if (blank) return h.value;
    if (v.logo) {
        h.add(texture_serial(v.logo_texture));
        return h.value;
    }
    h.add(texture_serial(v.page_texture));
    h.add(v.strokes.size());
    for (const auto& s : v.strokes) h.add(s.points);
    h.add(v.current_stroke);
    h.add(v.laser.has_value());
    if (v.laser) h.add(*v.laser);
    return h.value;
}

void show_audience_window(App& app, platform::FramePort& port, Clock::time_point now) {
    if (!app.presenting) {
        app.presenting_since.reset();
        // The room's pictures go with the window; the next one starts from its own size.
        app.page_pictures.set_box(PictureView::Audience, {});
        // Empties the shared box itself and keeps the pointer, so audience_page_box falls back to
        // the monitor's size when presenting starts again.
        if (app.audience_drawn_box) *app.audience_drawn_box = {};
        return;
    }
    // Set only on the first presenting frame, and before audience_view runs, since that reads it
    // to work out just_started.
    if (!app.presenting_since) app.presenting_since = now;
    platform::SecondaryWindow window = audience_window_spec(app);
    // The draw callback captures this pointer and so keeps the view alive after this function
    // returns.
    auto view = std::make_shared<const AudienceView>(audience_view(app, port, now));
    window.content = audience_content_key(*view);
    if (!window.content) port.request_repaint_after(SPINNER_FRAME);
    const Rgba fill = audience_fill(*view);
    window.background = {fill.r, fill.g, fill.b};
    window.draw = [view](const platform::WindowInput& input) { audience_viewport_ui(*view, input); };
    port.show_secondary(std::move(window));
}

// The tests are independent, so one press can give two commands: with Space as the logo key, a
// first press outside the guard gives ToggleLogo and then Next. Right held through two repeats
// gives Next three times. The guard holds back only the toggles; Escape and the steps still work.
std::vector<AudienceCommand> audience_commands(const platform::WindowInput& input, Key logo_key, bool key_guard) {
    std::vector<AudienceCommand> commands;
    // Every press gives its command, in the order the presses came; a held key repeats the
    // steps, never the toggles.
    for (const platform::KeyPress& press : input.keys_pressed) {
        const Key key = press.key;
        const bool toggles = !press.repeat && !key_guard;
        if (key == Key::Escape) commands.push_back(AudienceCommand::Close);
        if (toggles && key == Key::F5) commands.push_back(AudienceCommand::TogglePresenting);
        if (toggles && key == logo_key) commands.push_back(AudienceCommand::ToggleLogo);
        if (key == Key::ArrowRight || key == Key::PageDown || key == Key::Space) commands.push_back(AudienceCommand::Next);
        if (key == Key::ArrowLeft || key == Key::PageUp) commands.push_back(AudienceCommand::Previous);
    }
    if (input.close_requested) commands.push_back(AudienceCommand::Close);
    return commands;
}

// Without a queue the command is dropped. The guard lives until the push is done, so the vector is
// only touched under its lock.
void push_audience_command(const SharedAudienceQueue& queue, AudienceCommand command) {
    if (!queue) return;
    if (auto guard = queue->mutex.lock()) queue->commands.push_back(command);
}

void audience_viewport_ui(const AudienceView& view, const platform::WindowInput& input) {
    // Escape's close is the next frame's: it drains the close and no longer shows the window.
    for (const AudienceCommand command : audience_commands(input, view.logo_key, view.just_started)) {
        push_audience_command(view.queue, command);
    }
    const Rgba fill = audience_fill(view);
    ImGuiStyle& style = ImGui::GetStyle();
    // Starts from default style values on every frame, so nothing set in an earlier frame carries
    // over; the background colour has to follow StyleColorsDark, which would overwrite it.
    style = ImGuiStyle();
    ImGui::StyleColorsDark(&style);
    style.Colors[ImGuiCol_WindowBg] = to_vec4(fill);

    PanelMemory memory;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    PanelLayout layout(memory, viewport->WorkPos, viewport->WorkSize);
    // The window is cleared to the fill already (its background, set in show_audience_window):
    // filled again under the slide it would cost a software renderer one more full-screen layer.
    layout.central(PanelStyle{margins(AUDIENCE_MARGIN, AUDIENCE_MARGIN), rgba(0, 0, 0, 0), std::nullopt},
                   [&] { audience_content(view.black || view.white, view.logo, view); });
}

void audience_content(bool blank, bool logo, const AudienceView& view) {
    const ImVec2 available = ImGui::GetContentRegionAvail();
    // Recorded before any of the returns, so blank, logo and spinner frames also report the room a
    // page would have.
    if (view.drawn_box) *view.drawn_box = box_of(available.x, available.y);
    if (blank) return;
    if (logo) {
        if (view.logo_texture && *view.logo_texture) audience_slide_image(*view.logo_texture, available);
        return;
    }
    if (!view.page_texture || !*view.page_texture) {
        const float radius = 16.0f;
        ImGui::SetCursorScreenPos(centred_origin(ImGui::GetCursorScreenPos(), available, ImVec2(radius * 2, radius * 2)));
        spinner(radius);
        return;
    }
    audience_canvas(*view.page_texture, available, view.strokes, view.current_stroke, view.laser);
}

// Moves the cursor to the fitted corner before adding the image. An empty rectangle adds nothing
// but is still returned, and audience_canvas checks for it.
SlideRect audience_slide_image(const platform::TextureHandle& texture, ImVec2 available) {
    const SlideRect r = picture_rect(*texture, ImGui::GetCursorScreenPos(), available);
    if (r.width > 0 && r.height > 0) {
        ImGui::SetCursorScreenPos(ImVec2(r.left, r.top));
        slide_image(*texture, ImVec2(r.width, r.height));
    }
    return r;
}

SlideRect audience_canvas(const platform::TextureHandle& page, ImVec2 available, const std::vector<PenStroke>& strokes,
                          const std::vector<SlidePoint>& live, const std::optional<SlidePoint>& laser) {
    const SlideRect r = audience_slide_image(page, available);
    // Written as a negated test so that NaN sizes leave here too, before a clip rectangle is
    // pushed that would need its pop.
    if (!(r.width > 0) || !(r.height > 0)) return r;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PushClipRect(ImVec2(r.left, r.top), ImVec2(r.left + r.width, r.top + r.height), true);
    for (const auto& stroke : strokes) {
        // A finished stroke of one point is skipped, while the live stroke below is painted from
        // its first point.
        if (stroke.points.size() > 1) paint_pen_stroke(dl, stroke.points, r, AUDIENCE_STROKE_WIDTH);
    }
    if (!live.empty()) paint_pen_stroke(dl, live, r, AUDIENCE_STROKE_WIDTH);
    if (laser) {
        // The laser is held relative to the slide, so it is mapped through the fitted rectangle
        // and keeps its place on the slide at any window size.
        const ScreenPoint at = to_screen(*laser, r);
        // Straight red at alpha 180: the stored bytes have red above alpha, so they cannot be
        // a premultiplied colour.
        dl->AddCircleFilled(ImVec2(at.x, at.y), AUDIENCE_LASER_RADIUS, IM_COL32(219, 0, 0, 180), 32);
    }
    dl->PopClipRect();
    return r;
}

}  // namespace pralune::ui
