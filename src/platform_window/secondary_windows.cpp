/*
 * Keeps a native window for each key asked for and brings the set in line with the wanted list at
 * each draw. A draw works out the place of each entry, reuses or opens its window, applies the
 * place, and renders only if something changed. It uses the list up, so the list must be filled
 * again before the next draw, or the windows are closed. Between draws the placements are tended,
 * and the lookups serve callers that need one of the windows.
 */
#include "platform_window/secondary_windows.h"

#include <imgui.h>

#include <algorithm>

#include "platform_window/gl_renderer.h"

namespace pralune::platform {

bool SecondaryWindows::draw(const MonitorModel& monitors, std::optional<std::size_t> main_monitor,
                            FrameTiming* timing) {
    bool all_taken = true;
    std::map<std::string, Secondary> kept;
    for (auto& wanted : std::exchange(wanted_, {})) {
        const SecondaryPlace place =
            place_secondary({&monitors.monitors(), wanted.monitor, ScreenArea{wanted.left, wanted.top, wanted.width, wanted.height},
                             wanted.fullscreen, main_monitor});
        // Moved out of the old map, so that whatever is still there after the loop is a window no
        // longer asked for.
        auto found = windows_.find(wanted.key);
        Secondary sec;
        if (found != windows_.end()) {
            sec = std::move(found->second);
            windows_.erase(found);
        } else if (!open(sec, wanted, place, monitors.generation())) {
            // A window that fails to open is skipped for this draw and does not count against the
            // result.
            continue;
        }
        // Compared before the stored request is overwritten below. A window just opened has both
        // values set already, so it is not renewed.
        const bool renewed = sec.monitors_generation != monitors.generation() || sec.wanted.monitor != wanted.monitor;
        sec.monitors_generation = monitors.generation();
        sec.placement->apply(place, wanted.title, wanted.decorated, renewed);
        // Read after apply, which is what sets it: a window shown again must draw even if its
        // content is the same.
        if (sec.placement->take_shown_again()) sec.native.touched = true;
        // Content that tests false is never taken as unchanged, so such a window draws each time.
        // A parked window skips drawing but keeps its old drawn content and touched mark, so a
        // change made meanwhile is still noticed once it shows.
        const bool unchanged = wanted.content && sec.drawn_content == wanted.content && !sec.native.touched;
        sec.wanted = std::move(wanted);
        if (!unchanged && !sec.placement->parked()) {
            DrawSplit split;
            if (timing) split.began = Clock::now();
            const bool taken = sec.native.begin_frame();
            all_taken = all_taken && taken;
            WindowInput input = sec.native.input.take_input();
            input.now = Clock::now();
            input.text_input_active = ImGui::GetIO().WantTextInput;
            if (sec.wanted.draw) sec.wanted.draw(input);
            sec.native.end_frame(*renderer_, sec.wanted.background, false, timing ? &split : nullptr);
            if (timing) {
                split.done = renderer_->finished(sec.native.window);
                timing->secondaries.push_back({sec.wanted.key, split});
            }
            // A frame that was not taken leaves the window touched, so the next draw repeats it
            // although the content now matches.
            sec.native.touched = !taken;
            sec.drawn_content = sec.wanted.content;
        }
        kept.emplace(sec.wanted.key, std::move(sec));
    }
    for (auto& [key, sec] : windows_) close(sec);
    windows_ = std::move(kept);
    return all_taken;
}

// Created hidden so that the window manager hears before the map that it is not to take the
// keyboard. Full screen is the placement's, not SDL's.
bool SecondaryWindows::open(Secondary& sec, const SecondaryWindow& wanted, const SecondaryPlace& place,
                            std::uint64_t generation) {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (!wanted.decorated) flags |= SDL_WINDOW_BORDERLESS;
    // A hidden place has an empty area, so the requested one is used, and each side is raised to
    // at least 1 for SDL.
    const ScreenArea at = place.kind == SecondaryPlace::Kind::Hidden
                              ? ScreenArea{wanted.left, wanted.top, wanted.width, wanted.height}
                              : place.area;
    sec.native.window =
        SDL_CreateWindow(wanted.title.c_str(), at.left, at.top, std::max(1, at.width), std::max(1, at.height), flags);
    if (!sec.native.window) return false;
    sec.native.x11 = x11_window_of(sec.native.window);
    // The caller's GUI context is put back on failure as well as on success; init_context runs
    // before that.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    if (!sec.native.open_gl(*renderer_) || !sec.native.open_gui(*renderer_)) {
        sec.native.close(*renderer_);
        ImGui::SetCurrentContext(previous);
        return false;
    }
    if (wanted.init_context) wanted.init_context();
    ImGui::SetCurrentContext(previous);
    // Built last, since its constructor makes the hub watch the window: the failure path above has
    // nothing to forget.
    sec.placement.emplace(sec.native.window, sec.native.x11, *hub_);
    sec.wanted.monitor = wanted.monitor;
    sec.monitors_generation = generation;
    return true;
}

void SecondaryWindows::close(Secondary& sec) {
    hub_->forget(sec.native.x11);
    sec.native.close(*renderer_);
}

void SecondaryWindows::close_all() {
    for (auto& [key, sec] : windows_) close(sec);
    windows_.clear();
}

void SecondaryWindows::tend(bool window_manager, Clock::time_point now) {
    for (auto& [key, sec] : windows_) sec.placement->tend(window_manager, now);
}

std::optional<SecondaryWindows::Clock::time_point> SecondaryWindows::answer_due() const {
    std::optional<Clock::time_point> next;
    for (const auto& [key, sec] : windows_) {
        if (!sec.placement) continue;
        // The earliest due time of all windows, so one wake-up serves whichever comes first.
        if (const auto due = sec.placement->answer_due(); due && (!next || *due < *next)) next = due;
    }
    return next;
}

std::optional<std::size_t> SecondaryWindows::asked_monitor() const {
    std::optional<std::size_t> asked;
    for (const auto& [key, sec] : windows_) {
        // With several windows asking for a monitor, the last in key order wins.
        if (sec.wanted.monitor) asked = sec.wanted.monitor;
    }
    return asked;
}

std::optional<std::pair<SDL_Window*, SDL_GLContext>> SecondaryWindows::first_shown() const {
    for (const auto& [key, sec] : windows_) {
        if (sec.native.window && (SDL_GetWindowFlags(sec.native.window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0) {
            return std::make_pair(sec.native.window, sec.native.gl);
        }
    }
    return std::nullopt;
}

// The pointer holds only until the next draw, which moves each window into a new map or closes it.
NativeWindow* SecondaryWindows::window_of(Uint32 id) {
    for (auto& [key, sec] : windows_) {
        if (sec.native.window && SDL_GetWindowID(sec.native.window) == id) return &sec.native;
    }
    return nullptr;
}

}  // namespace pralune::platform
