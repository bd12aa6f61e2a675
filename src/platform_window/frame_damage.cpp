/*
 * Reduces a frame's ImGui draw data to hashes and boxes, compares it with the frame before, and
 * turns the differences into a few rectangles to redraw. The comparison goes from lists to
 * commands to triangles and descends only where hashes differ. FrameDamage::plan ties the steps
 * together, keeping the last digest and the areas still owed from frames drawn in part. It
 * replaces that digest on each call, so the caller has to draw what it returns or invalidate.
 * Whenever a comparison is impossible or its result too large, the answer is a whole frame.
 */
#include "platform_window/frame_damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace pralune::platform {

namespace {

// Unchanged triangles between two changed ones that still join them into one area.
constexpr std::size_t JOINING_GAP = 16;

// Folds `v` into the running hash `h`. The result depends on order, so the same vertices or
// triangles in another order give another digest. Equal digests are taken as equal contents.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 29);
}

// The float's exact bits, in the low half of the result; digest_command relies on the upper half
// being zero to pack two floats into one word. As bits, 0.0 and -0.0 differ, which costs at most a
// needless redraw.
std::uint64_t bits_of(float f) {
    std::uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

std::uint64_t pointer_bits(const void* p) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)); }

// The comparisons are negated so that a box with a NaN edge also counts as empty.
bool empty(const AreaBounds& a) { return !(a.right > a.left) || !(a.bottom > a.top); }

// An empty box adds nothing. Uniting a default box with {10, 10, 20, 20} gives the latter, not a
// box stretched to the origin, so loops can start from a default one.
AreaBounds unite(const AreaBounds& a, const AreaBounds& b) {
    if (empty(a)) return b;
    if (empty(b)) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Boxes that lie apart give crossed edges: 0 to 5 against 10 to 20 gives left 10, right 5, which
// empty() recognises.
AreaBounds intersect(const AreaBounds& a, const AreaBounds& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

float extent(const AreaBounds& a) { return empty(a) ? 0.0f : (a.right - a.left) * (a.bottom - a.top); }

void add(std::vector<AreaBounds>& out, const AreaBounds& a) {
    if (!empty(a)) out.push_back(a);
}

DrawnCommand digest_command(const ImDrawList& list, const ImDrawCmd& cmd, std::uint64_t state,
                            const TextureSerialOf& serial_of) {
    DrawnCommand drawn;
    // `state` goes in first, so a changed callback also changes the header of the commands drawn
    // under it.
    std::uint64_t h = mix(state, pointer_bits(reinterpret_cast<const void*>(cmd.UserCallback)));
    h = mix(h, pointer_bits(cmd.UserCallbackData));
    for (const float f : {cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w}) h = mix(h, bits_of(f));
    h = mix(h, pointer_bits(cmd.TextureId));
    h = mix(h, serial_of ? serial_of(cmd.TextureId) : 0);
    drawn.header = h;
    std::uint64_t whole = h;
    // A callback command has no triangles and keeps empty bounds. Its change adds no area of its
    // own but shows through the commands after it.
    if (!cmd.UserCallback) {
        const AreaBounds clip{cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w};
        const unsigned end = std::min<unsigned>(cmd.IdxOffset + cmd.ElemCount, static_cast<unsigned>(list.IdxBuffer.Size));
        drawn.triangles.reserve(cmd.ElemCount / 3);
        for (unsigned i = cmd.IdxOffset; i + 3 <= end; i += 3) {
            DrawnTriangle t;
            std::uint64_t th = 0;
            // Starts inside out, so the first vertex sets all four edges. If every index is out of
            // range, it stays inside out and counts as empty.
            AreaBounds box{INFINITY, INFINITY, -INFINITY, -INFINITY};
            for (unsigned k = 0; k < 3; ++k) {
                const unsigned at = cmd.VtxOffset + list.IdxBuffer[static_cast<int>(i + k)];
                if (at >= static_cast<unsigned>(list.VtxBuffer.Size)) continue;
                const ImDrawVert& v = list.VtxBuffer[static_cast<int>(at)];
                th = mix(th, bits_of(v.pos.x) | (bits_of(v.pos.y) << 32));
                th = mix(th, bits_of(v.uv.x) | (bits_of(v.uv.y) << 32));
                th = mix(th, v.col);
                box = {std::min(box.left, v.pos.x), std::min(box.top, v.pos.y), std::max(box.right, v.pos.x),
                       std::max(box.bottom, v.pos.y)};
            }
            // A pixel whose centre the triangle misses can still take its edge's coverage.
            box = {box.left - 1, box.top - 1, box.right + 1, box.bottom + 1};
            t.digest = th;
            // Cut after widening, so the extra point never passes the clip. A triangle wholly
            // clipped away gets an empty box, and its changes cost nothing.
            t.bounds = intersect(box, clip);
            whole = mix(whole, th);
            drawn.bounds = unite(drawn.bounds, t.bounds);
            drawn.triangles.push_back(t);
        }
    }
    drawn.digest = whole;
    return drawn;
}

// Runs of changed triangles, a run closed by JOINING_GAP unchanged ones.
void changed_triangles_in_place(const std::vector<DrawnTriangle>& a, const std::vector<DrawnTriangle>& b,
                                std::vector<AreaBounds>& out) {
    // Both lists must be equally long, which changed_triangles checks. With triangles 0 and 10
    // changed, the 9 between keep them in one run; with 0 and 20, the run closes at the 16th
    // unchanged one and two areas result.
    AreaBounds run;
    std::size_t unchanged = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].digest == b[i].digest) {
            if (++unchanged == JOINING_GAP) {
                add(out, run);
                run = {};
            }
            continue;
        }
        unchanged = 0;
        // The old box is needed as well as the new: what was drawn there has to be painted over.
        run = unite(run, unite(a[i].bounds, b[i].bounds));
    }
    add(out, run);
}

void changed_triangles(const DrawnCommand& a, const DrawnCommand& b, std::vector<AreaBounds>& out) {
    // The header governs how every triangle of the command is drawn, so comparing them singly
    // would prove nothing.
    if (a.header != b.header) {
        add(out, a.bounds);
        add(out, b.bounds);
        return;
    }
    if (a.triangles.size() == b.triangles.size()) {
        changed_triangles_in_place(a.triangles, b.triangles, out);
        return;
    }
    // Some were added or taken away: what lies between the same start and the same end.
    std::size_t front = 0;
    const std::size_t shorter = std::min(a.triangles.size(), b.triangles.size());
    while (front < shorter && a.triangles[front].digest == b.triangles[front].digest) ++front;
    std::size_t back = 0;
    // Stopping at `shorter - front` keeps a triangle from being matched from both ends. For A A
    // against A A A, the front takes two and the back none, leaving one added triangle.
    while (back < shorter - front &&
           a.triangles[a.triangles.size() - 1 - back].digest == b.triangles[b.triangles.size() - 1 - back].digest) {
        ++back;
    }
    AreaBounds before, after;
    for (std::size_t i = front; i + back < a.triangles.size(); ++i) before = unite(before, a.triangles[i].bounds);
    for (std::size_t i = front; i + back < b.triangles.size(); ++i) after = unite(after, b.triangles[i].bounds);
    add(out, before);
    add(out, after);
}

// Equal counts are compared pair by pair. Otherwise the common start and end are set aside: P Q R
// becoming P X Q R matches one in front and two behind, so only the box of X is reported.
void changed_commands(const std::vector<DrawnCommand>& a, const std::vector<DrawnCommand>& b,
                      std::vector<AreaBounds>& out) {
    if (a.size() == b.size()) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i].digest != b[i].digest) changed_triangles(a[i], b[i], out);
        }
        return;
    }
    std::size_t front = 0;
    const std::size_t shorter = std::min(a.size(), b.size());
    while (front < shorter && a[front].digest == b[front].digest) ++front;
    std::size_t back = 0;
    while (back < shorter - front && a[a.size() - 1 - back].digest == b[b.size() - 1 - back].digest) ++back;
    const std::size_t a_middle = a.size() - front - back, b_middle = b.size() - front - back;
    if (a_middle == 1 && b_middle == 1) {
        changed_triangles(a[front], b[front], out);
        return;
    }
    for (std::size_t i = front; i + back < a.size(); ++i) add(out, a[i].bounds);
    for (std::size_t i = front; i + back < b.size(); ++i) add(out, b[i].bounds);
}

}  // namespace

FrameDigest digest_of(const ImDrawData& data, const TextureSerialOf& serial_of) {
    FrameDigest digest;
    digest.display = {data.DisplayPos.x, data.DisplayPos.y, data.DisplayPos.x + data.DisplaySize.x,
                      data.DisplayPos.y + data.DisplaySize.y};
    digest.scale_x = data.FramebufferScale.x;
    digest.scale_y = data.FramebufferScale.y;
    digest.lists.reserve(static_cast<std::size_t>(std::max(0, data.CmdListsCount)));
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        DrawnList drawn;
        drawn.owner = list._OwnerName ? list._OwnerName : "";
        drawn.commands.reserve(static_cast<std::size_t>(list.CmdBuffer.Size));
        std::uint64_t state = 0;  // the last callback: how the commands after it draw
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            drawn.commands.push_back(digest_command(list, cmd, state, serial_of));
            // A callback's header already includes the state before it, so a chain of callbacks is
            // carried along. Each list starts afresh from 0.
            if (cmd.UserCallback) state = drawn.commands.back().header;
        }
        digest.lists.push_back(std::move(drawn));
    }
    return digest;
}

std::optional<std::vector<AreaBounds>> changed_areas(const FrameDigest& before, const FrameDigest& now) {
    if (!(before.display == now.display) || before.scale_x != now.scale_x || before.scale_y != now.scale_y ||
        before.lists.size() != now.lists.size()) {
        return std::nullopt;
    }
    std::vector<AreaBounds> out;
    for (std::size_t n = 0; n < now.lists.size(); ++n) {
        // Lists are paired by position, so two windows that trade places in the drawing order make
        // the frames incomparable, and areas found so far are dropped.
        if (before.lists[n].owner != now.lists[n].owner) return std::nullopt;
        changed_commands(before.lists[n].commands, now.lists[n].commands, out);
    }
    return out;
}

std::vector<AreaBounds> disjoint_areas(std::vector<AreaBounds> areas, AreaBounds display) {
    // Rounding outward turns {1.2, 3, 4.5, 6} into {1, 3, 5, 6}, so no partly touched point is
    // lost.
    display = {std::floor(display.left), std::floor(display.top), std::ceil(display.right), std::ceil(display.bottom)};
    std::vector<AreaBounds> out;
    for (const AreaBounds& a : areas) {
        add(out, intersect({std::floor(a.left), std::floor(a.top), std::ceil(a.right), std::ceil(a.bottom)}, display));
    }
    // Joined boxes can reach others: join until no two overlap.
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < out.size() && !joined; ++i) {
            for (std::size_t j = i + 1; j < out.size(); ++j) {
                if (!overlap(out[i], out[j])) continue;
                out[i] = unite(out[i], out[j]);
                out.erase(out.begin() + static_cast<std::ptrdiff_t>(j));
                // The grown box may now reach one already passed, so the search starts over. Each
                // join removes a box, so it ends.
                joined = true;
                break;
            }
        }
    }
    return out;
}

std::optional<std::vector<AreaBounds>> FrameDamage::plan(FrameDigest now, const std::optional<AreaBounds>& only) {
    std::optional<std::vector<AreaBounds>> changed;
    // Areas in whole points are areas in whole pixels only at a scale of one, with the frame
    // at a whole point.
    const bool whole_pixels = now.scale_x == 1 && now.scale_y == 1 && now.display.left == std::floor(now.display.left) &&
                              now.display.top == std::floor(now.display.top);
    if (shown_ && whole_pixels) changed = changed_areas(*shown_, now);
    // Checked before joining, since the repeated search in disjoint_areas grows steeply with the
    // number of boxes.
    if (changed && changed->size() + owed_.size() > MAX_RAW_AREAS) changed.reset();
    const AreaBounds display = now.display;
    // From here `shown_` describes the new frame, even if only part of it gets drawn; `owed_`
    // holds the difference. The display was copied first because `now` is moved from.
    shown_ = std::move(now);
    if (!changed) {
        owed_.clear();
        return std::nullopt;
    }
    std::vector<AreaBounds> areas;
    if (only) {
        // All changes are owed, even those inside `only`, which may therefore be drawn once more
        // later.
        owed_.insert(owed_.end(), changed->begin(), changed->end());
        owed_ = disjoint_areas(std::move(owed_), display);
        areas.push_back(*only);
    } else {
        areas = std::move(*changed);
        areas.insert(areas.end(), owed_.begin(), owed_.end());
        owed_.clear();
    }
    areas = disjoint_areas(std::move(areas), display);
    float drawn = 0;
    // The areas no longer overlap, so the sum counts nothing twice. On a 1000 by 500 display, more
    // than 300000 square points means a whole frame.
    for (const AreaBounds& a : areas) drawn += extent(a);
    if (areas.size() > MAX_AREAS || drawn > MAX_SHARE * extent(display)) {
        owed_.clear();
        return std::nullopt;
    }
    return areas;
}

// A whole picture settles all debts, so the next plan compares against this frame alone.
void FrameDamage::shown_whole(FrameDigest now) {
    shown_ = std::move(now);
    owed_.clear();
}

}  // namespace pralune::platform
