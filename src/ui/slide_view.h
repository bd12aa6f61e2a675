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
#include "ui/page_pictures.h"
#include "ui/pen_input.h"

namespace pralune::ui {

struct App;

// The picture of a cached page that `view` draws into `box` (whole pixels). Made now from
// the cached image when the view has none for that box and no picture was made in this
// frame; until then another picture of the page stands in, scaled (page_pictures.h).
std::optional<platform::TextureHandle> page_picture(App& app, platform::FramePort& port, std::uint64_t page,
                                                    PictureView view, PixelSize box);

// Makes one missing picture of a cached page for a view that is drawn: the current page's
// first (audience, then desk), then the next slide's preview, then the pages nearest after
// the current one before the nearest before it. Run once per frame as pages come into the
// cache or a view's size changes, so that turning to a cached page finds its pictures made
// and no frame makes two. True when more pictures wait.
bool make_one_page_picture(App& app, platform::FramePort& port);

void central_panel(App& app, FrameContext& frame);
void current_slide_view(App& app, FrameContext& frame);
void slide_canvas(App& app, const platform::TextureHandle& texture, ImVec2 available, std::uint64_t page);
void welcome_card(App& app, FrameContext& frame);

// An open polyline in opaque red through the stroke's points mapped into `rect`.
void paint_pen_stroke(ImDrawList* dl, const std::vector<SlidePoint>& points, SlideRect rect, float width);

// The largest size of the picture's proportions that fits in `available`.
ImVec2 fit_size(float width, float height, ImVec2 available);
// Where a picture goes in `available` from `start`: a picture made for that box (one that
// fits it and fills one side) at its own size on whole pixels, so that it is drawn 1:1;
// any other fitted (aspect kept); centred either way.
SlideRect picture_rect(const platform::GuiTexture& texture, ImVec2 start, ImVec2 available);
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
