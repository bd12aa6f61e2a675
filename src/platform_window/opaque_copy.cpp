/*
 * Replaces GUI image draws that only move pixels one to one with framebuffer blits, and finds
 * which parts of a window show just such a picture. copy_of decides for one command;
 * copy_opaque_images turns those that qualify into callbacks to copy_now, which the GUI renderer
 * runs in the command's place, and pictures_covering changes nothing and only reports.
 * is_opaque_copy and only_opaque_copies recognise the turned commands afterwards, and bars_around
 * and clear_around give the area left around a picture. Copies count rows from the window's top,
 * GlPixelRect from its bottom.
 */
#include "platform_window/opaque_copy.h"

#include <GL/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "platform_window/area_clip.h"
#include "platform_window/opaque_image.h"

// OpenGL 3.0, exported by the system's libGL; GL/gl.h declares only the 1.x calls.
extern "C" void glGenFramebuffers(GLsizei count, GLuint* framebuffers);
extern "C" void glDeleteFramebuffers(GLsizei count, const GLuint* framebuffers);
extern "C" void glBindFramebuffer(GLenum target, GLuint framebuffer);
extern "C" void glFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level);
extern "C" void glBlitFramebuffer(GLint src_x0, GLint src_y0, GLint src_x1, GLint src_y1, GLint dst_x0, GLint dst_y0,
                                  GLint dst_x1, GLint dst_y1, GLbitfield mask, GLenum filter);
constexpr GLenum READ_FRAMEBUFFER = 0x8CA8;
constexpr GLenum COLOR_ATTACHMENT0 = 0x8CE0;

namespace pralune::platform {

namespace {

// With the GUI renderer's state set (scissor test on, the window's framebuffer bound). A copy
// of a part of one framebuffer into another of the same format, neither flipped nor scaled nor
// scissored, is a copy of rows to a software renderer. The window's rows run from the top and
// a texture's from its first row, so the copy is upright where OpenGL counts it upside down.
void copy_now(const ImDrawList*, const ImDrawCmd* cmd) {
    // Points into the vector filled by copy_opaque_images, which has to stay alive and unchanged
    // until the frame is drawn.
    const auto& c = *static_cast<const OpaqueCopy*>(cmd->UserCallbackData);
    GLuint source = 0;
    glGenFramebuffers(1, &source);
    glBindFramebuffer(READ_FRAMEBUFFER, source);
    glFramebufferTexture2D(READ_FRAMEBUFFER, COLOR_ATTACHMENT0, GL_TEXTURE_2D, c.texture, 0);
    // The clip is already cut into the rectangle, so the scissor can be off. It goes back on below
    // because the GUI renderer's next commands count on it.
    glDisable(GL_SCISSOR_TEST);
    // In a drawable 1080 high, a picture at 100 from the top and 200 high goes from y 980 down to
    // 780, so the texture's first row lands at the top.
    const int to_top = c.drawable_height - c.to_top;
    glBlitFramebuffer(c.from_left, c.from_top, c.from_left + c.width, c.from_top + c.height, c.to_left, to_top,
                      c.to_left + c.width, to_top - c.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glEnable(GL_SCISSOR_TEST);
    glBindFramebuffer(READ_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &source);
}

bool whole(float v) { return v == std::floor(v); }

// The part of `copy` inside the box from (`left`, `top`) to (`right`, `bottom`), window pixels;
// empty where they do not meet.
OpaqueCopy cut_to(const OpaqueCopy& copy, int left, int top, int right, int bottom) {
    // A picture at 10, 100 wide, cut to a box from 30 to 80 starts 20 pixels further into the
    // texture, lies at 30 and is 50 wide. Source and target move by the same amount, which keeps
    // the scale at one.
    const int x0 = std::max(copy.to_left, left), y0 = std::max(copy.to_top, top);
    const int x1 = std::min(copy.to_left + copy.width, right), y1 = std::min(copy.to_top + copy.height, bottom);
    OpaqueCopy part = copy;
    part.from_left += x0 - copy.to_left;
    part.from_top += y0 - copy.to_top;
    part.to_left = x0;
    part.to_top = y0;
    // Where the two do not meet the difference is negative; zero marks the result as empty, and
    // its other fields then mean nothing.
    part.width = std::max(0, x1 - x0);
    part.height = std::max(0, y1 - y0);
    return part;
}

// The copy an image command makes, where it is one: a quad with the texture's full extent
// upright on whole pixels at its size, untinted.
std::optional<OpaqueCopy> copy_of(const ImDrawList& list, const ImDrawCmd& cmd, ImVec2 offset, int drawable_height,
                                  const std::function<std::optional<TextureSize>(unsigned)>& size_of) {
    // Two triangles of three indices make a quad. Index and vertex ranges are checked before they
    // are read, so a malformed command is left to the normal drawing.
    if (cmd.ElemCount != 6 || cmd.IdxOffset + 6 > static_cast<unsigned>(list.IdxBuffer.Size)) return std::nullopt;
    ImVec2 lo(INFINITY, INFINITY), hi(-INFINITY, -INFINITY);
    for (unsigned i = cmd.IdxOffset; i < cmd.IdxOffset + 6; ++i) {
        const unsigned at = cmd.VtxOffset + list.IdxBuffer[static_cast<int>(i)];
        if (at >= static_cast<unsigned>(list.VtxBuffer.Size)) return std::nullopt;
        const ImDrawVert& v = list.VtxBuffer[static_cast<int>(at)];
        // The vertex colour multiplies the texture's; only opaque white leaves it unchanged, and a
        // blit cannot tint.
        if (v.col != IM_COL32_WHITE) return std::nullopt;
        lo = ImVec2(std::min(lo.x, v.pos.x), std::min(lo.y, v.pos.y));
        hi = ImVec2(std::max(hi.x, v.pos.x), std::max(hi.y, v.pos.y));
    }
    // Every corner takes its own corner of the texture.
    for (unsigned i = cmd.IdxOffset; i < cmd.IdxOffset + 6; ++i) {
        // A second pass, since lo and hi are known only after all six corners. A flipped, cropped
        // or rotated picture fails here, as some corner then has another texture coordinate than
        // its place asks for.
        const ImDrawVert& v = list.VtxBuffer[static_cast<int>(cmd.VtxOffset + list.IdxBuffer[static_cast<int>(i)])];
        const float u = v.pos.x == lo.x ? 0.0f : 1.0f, w = v.pos.y == lo.y ? 0.0f : 1.0f;
        if ((v.pos.x != lo.x && v.pos.x != hi.x) || (v.pos.y != lo.y && v.pos.y != hi.y) || v.uv.x != u || v.uv.y != w) {
            return std::nullopt;
        }
    }
    const float left = lo.x - offset.x, top = lo.y - offset.y, right = hi.x - offset.x, bottom = hi.y - offset.y;
    // Between whole pixels the sampler would blend neighbours, which a copy of rows does not.
    if (!whole(left) || !whole(top) || !whole(right) || !whole(bottom)) return std::nullopt;
    const auto texture = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(cmd.TextureId));
    const auto size = size_of(texture);
    // One texel has to fall on one pixel: a 640 by 360 texture drawn 1280 wide is scaled and stays
    // a normal draw. A texture for which size_of gives nothing is refused too.
    if (!size || size->width != static_cast<int>(right - left) || size->height != static_cast<int>(bottom - top)) {
        return std::nullopt;
    }
    // The part the GUI renderer's scissor lets through.
    const AreaBounds clip = scissored_box(cmd.ClipRect, offset, drawable_height);
    OpaqueCopy whole_picture;
    whole_picture.texture = texture;
    whole_picture.drawable_height = drawable_height;
    whole_picture.to_left = static_cast<int>(left);
    whole_picture.to_top = static_cast<int>(top);
    whole_picture.width = size->width;
    whole_picture.height = size->height;
    // The clip box is in the GUI's coordinates; taking the offset off brings it to window pixels,
    // like the picture.
    return cut_to(whole_picture, static_cast<int>(clip.left - offset.x), static_cast<int>(clip.top - offset.y),
                  static_cast<int>(clip.right - offset.x), static_cast<int>(clip.bottom - offset.y));
}

}  // namespace

// Rewrites commands in place, between ImGui::Render and the drawing of the data. Commands that do
// not qualify stay as they are and are drawn normally, in the same order.
void copy_opaque_images(ImDrawData& data, int drawable_height,
                        const std::function<std::optional<TextureSize>(unsigned)>& copied,
                        std::vector<OpaqueCopy>& copies) {
    copies.clear();
    // With another scale the GUI's units are not pixels, and the tests for whole pixels and size
    // would prove nothing.
    if (data.FramebufferScale.x != 1.0f || data.FramebufferScale.y != 1.0f) return;
    // Each command gives at most one copy, so this count is an upper bound and no push_back below
    // moves the vector's elements.
    std::size_t commands = 0;
    for (int n = 0; n < data.CmdListsCount; ++n) commands += static_cast<std::size_t>(data.CmdLists[n]->CmdBuffer.Size);
    copies.reserve(commands);  // the callbacks point into it
    for (int n = 0; n < data.CmdListsCount; ++n) {
        ImDrawList& list = *data.CmdLists[n];
        // Starts anew for each list, so a marked stretch does not reach into the next one.
        bool opaque = false;
        for (ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.UserCallback) {
                if (begins_opaque_image(cmd)) opaque = true;
                if (ends_opaque_image(cmd)) opaque = false;
                continue;
            }
            if (!opaque) continue;
            const auto copy = copy_of(list, cmd, data.DisplayPos, drawable_height, copied);
            if (!copy) continue;
            copies.push_back(*copy);
            // A command with a callback is called by the GUI renderer instead of drawn, so the
            // quad itself is no longer drawn.
            cmd.UserCallback = &copy_now;
            cmd.UserCallbackData = &copies.back();
        }
    }
}

std::vector<std::optional<OpaqueCopy>> pictures_covering(const ImDrawData& data, const std::vector<GlPixelRect>& parts,
                                                         int drawable_height,
                                                         const std::function<std::optional<TextureSize>(unsigned)>& shown) {
    // Follows the draw order: each entry holds the latest picture in that part which nothing later
    // has drawn over, or nothing.
    std::vector<std::optional<OpaqueCopy>> last(parts.size());
    if (data.FramebufferScale.x != 1.0f || data.FramebufferScale.y != 1.0f) return last;
    // The parts from the window's top left.
    std::vector<AreaBounds> boxes;
    for (const GlPixelRect& p : parts) {
        // In a drawable 1080 high, a part with y 100 and height 200 has its top at 780.
        const float top = static_cast<float>(drawable_height - p.y - p.height);
        boxes.push_back({float(p.x), top, float(p.x + p.width), top + float(p.height)});
    }
    const ImVec2 offset = data.DisplayPos;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        bool opaque = false;
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.UserCallback) {
                if (begins_opaque_image(cmd)) {
                    opaque = true;
                } else if (ends_opaque_image(cmd)) {
                    opaque = false;
                } else if (cmd.UserCallback != ImDrawCallback_ResetRenderState) {
                    // What a foreign callback draws, and where, is unknown, so each part loses its
                    // picture. Commands already turned into copies would land here too, which is
                    // why this has to see the data before copy_opaque_images does.
                    std::fill(last.begin(), last.end(), std::nullopt);  // drawing of its own
                }
                continue;
            }
            if (cmd.ElemCount == 0) continue;
            const AreaBounds clip = scissored_box(cmd.ClipRect, offset, drawable_height);
            // The clip box stands for what the command draws. It may be larger than the shapes in
            // it, so a picture can be given up without need but is not kept under something drawn
            // over it.
            const AreaBounds drawn{clip.left - offset.x, clip.top - offset.y, clip.right - offset.x, clip.bottom - offset.y};
            const std::optional<OpaqueCopy> copy = opaque ? copy_of(list, cmd, offset, drawable_height, shown) : std::nullopt;
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                const AreaBounds& b = boxes[i];
                if (!overlap(drawn, b)) continue;
                if (copy) {
                    // The part of the picture inside the part.
                    const OpaqueCopy inside = cut_to(*copy, static_cast<int>(b.left), static_cast<int>(b.top),
                                                     static_cast<int>(b.right), static_cast<int>(b.bottom));
                    // A later picture takes the place of an earlier one. It may fill only some of
                    // the part; its own position and size tell how much.
                    if (inside.width > 0 && inside.height > 0) last[i] = inside;
                } else if (last[i] && overlap(drawn, {float(last[i]->to_left), float(last[i]->to_top),
                                                      float(last[i]->to_left + last[i]->width),
                                                      float(last[i]->to_top + last[i]->height)})) {
                    last[i].reset();  // drawn over it
                }
            }
        }
    }
    return last;
}

// copy_now is local to this file, so other files can recognise its commands only through this.
bool is_opaque_copy(const ImDrawCmd& cmd) { return cmd.UserCallback == &copy_now; }

// Asked after copy_opaque_images: true when at least one copy was made and nothing else draws.
// Markers, state resets and commands without elements do not count as drawing; a frame without
// copies gives false.
bool only_opaque_copies(const ImDrawData& data) {
    bool any = false;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        for (const ImDrawCmd& cmd : data.CmdLists[n]->CmdBuffer) {
            if (is_opaque_copy(cmd)) {
                any = true;
            } else if (cmd.UserCallback) {
                if (!begins_opaque_image(cmd) && !ends_opaque_image(cmd) && cmd.UserCallback != ImDrawCallback_ResetRenderState) {
                    return false;
                }
            } else if (cmd.ElemCount > 0) {
                return false;
            }
        }
    }
    return any;
}

std::vector<GlPixelRect> bars_around(const OpaqueCopy& inner, const GlPixelRect& outer, int drawable_height) {
    // An empty picture covers nothing, so the whole outer rectangle is left.
    if (inner.width <= 0 || inner.height <= 0) return {outer};
    // In OpenGL's pixels, from the bottom left.
    const int outer_right = outer.x + outer.width, outer_top = outer.y + outer.height;
    // Clamping keeps the bars inside the outer rectangle even where the picture reaches beyond it,
    // and lets a picture wholly outside still leave all of it covered.
    const int left = std::clamp(inner.to_left, outer.x, outer_right);
    const int right = std::clamp(inner.to_left + inner.width, outer.x, outer_right);
    const int top = std::clamp(drawable_height - inner.to_top, outer.y, outer_top);
    const int bottom = std::clamp(drawable_height - inner.to_top - inner.height, outer.y, outer_top);
    std::vector<GlPixelRect> bars;
    const auto bar = [&](int x, int y, int w, int h) {
        // Sides the picture reaches give bars of no size, which are dropped. A picture 1440 by
        // 1080 centred in 1920 by 1080 leaves just two, each 240 wide, at x 0 and 1680.
        if (w > 0 && h > 0) bars.push_back({x, y, w, h});
    };
    // The bars above and below take the full width and the side ones only the height between, so
    // no pixel is in two bars.
    bar(outer.x, top, outer.width, outer_top - top);          // above
    bar(outer.x, outer.y, outer.width, bottom - outer.y);     // below
    bar(outer.x, bottom, left - outer.x, top - bottom);       // left
    bar(right, bottom, outer_right - right, top - bottom);    // right
    return bars;
}

std::vector<GlPixelRect> clear_around(const std::vector<OpaqueCopy>& copies, int width, int height) {
    // Only the largest copy is spared. The others lie in the returned area wherever they reach
    // beyond it, so the clearing has to come before the copies are drawn.
    const auto largest = std::max_element(copies.begin(), copies.end(), [](const OpaqueCopy& a, const OpaqueCopy& b) {
        // The product is taken in 64 bits, so large sizes do not overflow an int.
        return std::int64_t(a.width) * a.height < std::int64_t(b.width) * b.height;
    });
    if (largest == copies.end()) return {{0, 0, width, height}};
    return bars_around(*largest, {0, 0, width, height}, height);
}

}  // namespace pralune::platform
