#pragma once
// The central area: the current slide with its heading, pen and laser, or the welcome card.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include <imgui.h>

#include <chrono>
#include <string>

#include "platform_window/window_shell.h"
#include "ui/frame_context.h"
#include "ui/pen_input.h"

namespace pralune::ui {

struct App;

// The texture of a cached page, uploaded once ("page_{n}") and reused while it stays cached.
std::optional<platform::TextureHandle> texture_for_page(App& app, platform::FramePort& port, std::uint64_t page);

// Makes the texture of one cached page that has none, the current page first, then the
// nearest after it before the nearest before it. Run once per frame as pages come into the
// cache, so that turning to a cached page finds its texture made and no frame makes two.
// True when more pages wait for theirs. texture_for_page makes none once one was made in
// the frame: the page is drawn from the next frame on.
bool upload_one_page_texture(App& app, platform::FramePort& port);

void central_panel(App& app, FrameContext& frame);
void current_slide_view(App& app, FrameContext& frame);
void slide_canvas(App& app, const platform::TextureHandle& texture, ImVec2 available, std::uint64_t page);
void welcome_card(App& app, FrameContext& frame);

// An open polyline in opaque red through the stroke's points mapped into `rect`.
void paint_pen_stroke(ImDrawList* dl, const std::vector<SlidePoint>& points, SlideRect rect, float width);

// The largest size of the picture's proportions that fits in `available`.
ImVec2 fit_size(float width, float height, ImVec2 available);
// ImGui::Image of a page or logo; an opaque one is drawn for less with the same pixels,
// sampled from its full-size level alone where it is drawn at that size or larger.
void slide_image(const platform::GuiTexture& texture, ImVec2 size);
// Width of the welcome card's column for the available width.
float welcome_card_width(float available, bool preferences_open);
// "Tempo {:.1}s" for the time since the load started.
std::string loading_time_text(std::chrono::steady_clock::duration elapsed);

// The hint below a load error: what to check on this system.
std::string load_error_hint();

}  // namespace pralune::ui
