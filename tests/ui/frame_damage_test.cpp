// Which areas of the main window a frame changes, from the GUI's draw lists alone, and the
// frame cut to those areas.
#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform_window/area_clip.h"
#include "platform_window/frame_damage.h"

namespace pralune::test {
namespace {

using platform::AreaBounds;
using platform::FrameDamage;
using platform::FrameDigest;

// Each quad becomes four vertices that all carry its colour, so recolouring one glyph changes
// vertex data while its indices and its box stay the same.
struct Quad {
    float left, top, right, bottom;
    ImU32 colour = IM_COL32_WHITE;
};

// Unless a test sets it, the clip is the whole 1000 by 800 window, so the clip tells nothing about
// where the quads lie. With a callback set, a command stands for a state change between draws, as
// the sampler commands in desk() do.
struct Command {
    std::uintptr_t texture = 1;
    std::vector<Quad> quads;
    ImVec4 clip{0, 0, 1000, 800};
    ImDrawCallback callback = nullptr;
    std::uintptr_t callback_data = 0;
};

// ImDrawList keeps the owner's name as a bare pointer, so the string must outlive the frame; the
// tests pass literals.
struct List {
    const char* owner;
    std::vector<Command> commands;
};

// The empty body is enough: the tests use the function's address to turn a command into a
// callback, and the sampler number travels in the callback data.
void set_sampler(const ImDrawList*, const ImDrawCmd*) {}

// A frame's draw data built by hand, as the GUI would leave it after rendering.
struct Frame {
    std::vector<std::unique_ptr<ImDrawList>> lists;
    // data.CmdLists points into this vector's buffer, so nothing may be added to it once the
    // constructor has set that pointer. The lists themselves are owned by the vector above.
    std::vector<ImDrawList*> pointers;
    ImDrawData data;

    Frame(const std::vector<List>& drawn, ImVec2 size = ImVec2(1000, 800)) {
        for (const List& l : drawn) {
            // Without shared data ImGui's own drawing helpers can't be used on the list, so
            // vertices, indices and commands are pushed by hand below. In exchange no GUI context
            // is needed.
            auto list = std::make_unique<ImDrawList>(nullptr);
            list->_OwnerName = l.owner;
            for (const Command& c : l.commands) {
                ImDrawCmd cmd;
                cmd.ClipRect = c.clip;
                cmd.TextureId = reinterpret_cast<ImTextureID>(c.texture);
                // Must be read before the quads are pushed, since ElemCount is later taken as the
                // growth from here. In desk() the first command has 6 quads and so 36 indices; the
                // callback after it has none, and the page picture starts at offset 36 with 6
                // indices.
                cmd.IdxOffset = static_cast<unsigned>(list->IdxBuffer.Size);
                cmd.UserCallback = c.callback;
                cmd.UserCallbackData = reinterpret_cast<void*>(c.callback_data);
                for (const Quad& q : c.quads) {
                    // Indices count from the start of the list, because VtxOffset stays 0 for each
                    // command. The second quad of a list therefore has first = 4 and the indices
                    // 4, 5, 6, 4, 6, 7.
                    const auto first = static_cast<ImDrawIdx>(list->VtxBuffer.Size);
                    for (const ImVec2 p : {ImVec2(q.left, q.top), ImVec2(q.right, q.top), ImVec2(q.right, q.bottom),
                                           ImVec2(q.left, q.bottom)}) {
                        list->VtxBuffer.push_back(ImDrawVert{p, ImVec2(0, 0), q.colour});
                    }
                    for (const int k : {0, 1, 2, 0, 2, 3}) list->IdxBuffer.push_back(static_cast<ImDrawIdx>(first + k));
                }
                cmd.ElemCount = static_cast<unsigned>(list->IdxBuffer.Size) - cmd.IdxOffset;
                list->CmdBuffer.push_back(cmd);
            }
            pointers.push_back(list.get());
            lists.push_back(std::move(list));
        }
        data.Valid = true;
        // Set only after the loop, because a push_back that grows the vector moves its buffer.
        data.CmdLists = pointers.data();
        data.CmdListsCount = static_cast<int>(pointers.size());
        data.DisplayPos = ImVec2(0, 0);
        data.DisplaySize = size;
        data.FramebufferScale = ImVec2(1, 1);
    }
};

// Texture 7 is the picture of serial 70, unless a test makes it another.
std::uint64_t serial_of_texture(ImTextureID id, std::uint64_t seven) {
    return reinterpret_cast<std::uintptr_t>(id) == 7 ? seven : 0;
}

FrameDigest digest(const Frame& f, std::uint64_t seven = 70) {
    return platform::digest_of(f.data, [seven](ImTextureID id) { return serial_of_texture(id, seven); });
}

// A window with a background, a line of four glyphs, a bar and a page picture drawn opaque
// between two callbacks.
std::vector<List> desk(std::vector<Quad> glyphs = {{100, 10, 108, 20}, {110, 10, 118, 20}, {120, 10, 128, 20},
                                                   {130, 10, 138, 20}},
                       float bar = 300, std::uintptr_t page = 7, std::uintptr_t sampler = 5) {
    // Background, glyphs and bar share one command whose box is the whole window. A comparison by
    // command would report everything, so the expected areas below hold only if single quads are
    // compared.
    std::vector<Quad> text = {{0, 0, 1000, 800, IM_COL32(27, 27, 27, 255)}};
    text.insert(text.end(), glyphs.begin(), glyphs.end());
    // The bar is given from right to left: with bar = 300 its left is 500 and its right is 300.
    // Its area has to be taken from the smaller and larger x, here 300 to 500.
    text.push_back({500, 700, bar, 720});
    return {{"Desk", {Command{1, text},
                      Command{0, {}, {0, 0, 1000, 800}, set_sampler, sampler},
                      Command{page, {{200, 100, 800, 440}}},
                      Command{0, {}, {0, 0, 1000, 800}, set_sampler, 0}}}};
}

// No value means the whole window has to be drawn, which differs from an empty list, where nothing
// has. Coordinates are cut to integers for printing, so 10.5 shows as 10 and a fraction can't be
// told from the text.
std::string text_of(const std::optional<std::vector<AreaBounds>>& areas) {
    if (!areas) return "whole";
    std::string out;
    for (const AreaBounds& a : *areas) {
        out += (out.empty() ? "" : " ") + std::to_string(int(a.left)) + "," + std::to_string(int(a.top)) + "-" +
               std::to_string(int(a.right)) + "," + std::to_string(int(a.bottom));
    }
    return out.empty() ? "none" : out;
}

// Runs the two steps one after the other: the comparison of the digests, then the joining and
// cutting of the areas to the window. An answer of "whole" skips the second step, as there is no
// list to join.
std::string changed(const Frame& before, const Frame& now, std::uint64_t seven_now = 70) {
    auto areas = platform::changed_areas(digest(before), digest(now, seven_now));
    if (areas) *areas = platform::disjoint_areas(*areas, {0, 0, 1000, 800});
    return text_of(areas);
}

// Each row is compared with a plain desk(). The expected areas lie one point outside the changed
// quad on every side: the recoloured glyph at 110,10 to 118,20 gives 109,9-119,21.
TEST(FrameDamage, EachChangeOfAFrameIsFoundInTheAreaItTouches) {
    struct Row {
        const char* name;
        std::function<std::vector<List>()> now;
        std::uint64_t seven_now;
        const char* areas;
    };
    const std::vector<Row> rows = {
        {"the same frame", [] { return desk(); }, 70, "none"},
        {"one glyph of a command that fills the window",
         [] { return desk({{100, 10, 108, 20}, {110, 10, 118, 20, IM_COL32(255, 0, 0, 255)}, {120, 10, 128, 20}, {130, 10, 138, 20}}); },
         70, "109,9-119,21"},
        {"the line of glyphs one longer",
         [] { return desk({{100, 10, 108, 20}, {110, 10, 118, 20}, {120, 10, 128, 20}, {130, 10, 138, 20}, {140, 10, 148, 20}}); },
         70, "139,9-149,21"},
        {"the bar shorter", [] { return desk({{100, 10, 108, 20}, {110, 10, 118, 20}, {120, 10, 128, 20}, {130, 10, 138, 20}}, 250); },
         70, "249,699-501,721"},
        {"another page picture", [] { return desk({{100, 10, 108, 20}, {110, 10, 118, 20}, {120, 10, 128, 20}, {130, 10, 138, 20}}, 300, 8); },
         70, "199,99-801,441"},
        // The driver can give a freed texture's id to the next picture.
        {"another picture under the same texture id", [] { return desk(); }, 71, "199,99-801,441"},
        {"the picture drawn with another sampler",
         [] { return desk({{100, 10, 108, 20}, {110, 10, 118, 20}, {120, 10, 128, 20}, {130, 10, 138, 20}}, 300, 7, 6); }, 70,
         "199,99-801,441"},
        {"a command more",
         [] {
             // The new command goes to the end, so those before it keep their places and only its
             // own quad, widened by one point, is reported.
             auto d = desk();
             d[0].commands.push_back(Command{3, {{900, 600, 950, 650}}});
             return d;
         },
         70, "899,599-951,651"},
        {"a command clipped otherwise",
         [] {
             auto d = desk();
             // The new clip hides the picture from x = 500 on, yet the area still reaches 801: the
             // pixels from 500 to 800 showed the picture before and have to be drawn over.
             d[0].commands[2].clip = ImVec4(0, 0, 500, 800);
             return d;
         },
         70, "199,99-801,441"},
        {"a window more (a popup)",
         [] {
             auto d = desk();
             d.push_back({"Popup", {Command{1, {{10, 10, 20, 20}}}}});
             return d;
         },
         70, "whole"},
        {"another window in its place",
         [] {
             auto d = desk();
             d[0].owner = "Other";
             return d;
         },
         70, "whole"},
    };
    const Frame before(desk());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(changed(before, Frame(row.now()), row.seven_now), row.areas);
    }
    // The quads are the same and only the height differs, 700 against 800; the answer is no list
    // at all rather than an empty one.
    EXPECT_FALSE(platform::changed_areas(digest(before), digest(Frame(desk(), ImVec2(1000, 700)))).has_value())
        << "another window size";
}

TEST(FrameDamage, AreasThatOverlapAreJoinedAndCutToTheWindow) {
    // The first two overlap between x 19.5 and 20.2 and become the box around both. The fourth is
    // cut from 1200,900 to the window's 1000,800, and the last has no width and disappears.
    const auto areas = platform::disjoint_areas({{10.5f, 10.5f, 20.2f, 20.2f}, {19.5f, 15, 30, 25}, {50, 50, 60, 60},
                                                 {990, 790, 1200, 900}, {40, 40, 40, 45}},
                                                {0, 0, 1000, 800});
    EXPECT_EQ(text_of(areas), "10,10-30,25 50,50-60,60 990,790-1000,800");
    // Touching is not overlapping: no pixel lies in both.
    EXPECT_EQ(text_of(platform::disjoint_areas({{0, 0, 10, 10}, {10, 0, 20, 10}}, {0, 0, 1000, 800})), "0,0-10,10 10,0-20,10");
}

TEST(FrameDamage, TheWindowsPictureDecidesWhatIsDrawn) {
    FrameDamage damage;
    // Frame two lacks the glyphs from x 110 to 138 and shows texture 8 as its page, so going from
    // one to two touches 109,9-139,21 and 199,99-801,441.
    const Frame one(desk()), two(desk({{100, 10, 108, 20}}, 300, 8));
    EXPECT_EQ(text_of(damage.plan(digest(one), std::nullopt)), "whole") << "the first frame";
    EXPECT_EQ(text_of(damage.plan(digest(one), std::nullopt)), "none");
    EXPECT_EQ(text_of(damage.plan(digest(two), std::nullopt)), "109,9-139,21 199,99-801,441");
    // The digest planned next is the one just planned, which would otherwise give "none";
    // forgetting what the window holds is what makes it "whole".
    damage.invalidate();
    EXPECT_EQ(text_of(damage.plan(digest(two), std::nullopt)), "whole") << "exposed or resized";

    // A frame asked for one area is drawn there alone; what else it changed is drawn by the
    // next frame not so asked, even when that frame changes nothing more.
    const Frame three(desk({{100, 10, 108, 20}}, 250, 8));
    EXPECT_EQ(text_of(damage.plan(digest(three), AreaBounds{600, 300, 700, 400})), "600,300-700,400");
    EXPECT_EQ(text_of(damage.plan(digest(three), std::nullopt)), "249,699-501,721");
    EXPECT_EQ(text_of(damage.plan(digest(three), std::nullopt)), "none");

    // Most of the window changed: one whole frame.
    const Frame covered({{"Desk", {Command{1, {{0, 0, 1000, 800, IM_COL32(0, 0, 255, 255)}}}}}});
    EXPECT_EQ(text_of(damage.plan(digest(covered), std::nullopt)), "whole");
    // The last planned frame was the blue one, so "none" for frame one can only come from this
    // call having replaced what the window is taken to show.
    damage.shown_whole(digest(one));
    EXPECT_EQ(text_of(damage.plan(digest(one), std::nullopt)), "none") << "after a frame read back whole";

    // Where points are not whole pixels, every frame is drawn whole.
    Frame scaled(desk());
    // One point is now 1.5 pixels, so an area edge at 109 points would fall at pixel 163.5, inside
    // a pixel. That is why even the second, unchanged frame is not "none".
    scaled.data.FramebufferScale = ImVec2(1.5f, 1.5f);
    EXPECT_EQ(text_of(damage.plan(digest(scaled), std::nullopt)), "whole");
    EXPECT_EQ(text_of(damage.plan(digest(scaled), std::nullopt)), "whole");
}

TEST(FrameDamage, AFrameCutToAreasDrawsEachCommandOnceInEachAreaItReaches) {
    Frame frame(desk());
    // The areas count y from the top, the returned rectangles from the bottom of the 800 pixel
    // framebuffer: the area ending at 50 gets y = 800 - 50 = 750, and the one ending at 800 gets y
    // = 0.
    const auto rects = platform::clip_to_areas(frame.data, {{0, 0, 150, 50}, {600, 400, 1000, 800}}, 800);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ((std::vector<int>{rects[0].x, rects[0].y, rects[0].width, rects[0].height}), (std::vector<int>{0, 750, 150, 50}));
    EXPECT_EQ((std::vector<int>{rects[1].x, rects[1].y, rects[1].width, rects[1].height}), (std::vector<int>{600, 0, 400, 400}));
    std::vector<std::string> cut;
    // clip_to_areas rewrites the frame's own command buffer, so the result is read from the list
    // that was passed in. A command that reaches two areas appears there twice, with one clip for
    // each.
    for (const ImDrawCmd& cmd : frame.lists[0]->CmdBuffer) {
        cut.push_back(cmd.UserCallback ? "callback"
                                       : std::to_string(reinterpret_cast<std::uintptr_t>(cmd.TextureId)) + "@" +
                                             std::to_string(int(cmd.ClipRect.x)) + "," + std::to_string(int(cmd.ClipRect.y)) +
                                             "-" + std::to_string(int(cmd.ClipRect.z)) + "," +
                                             std::to_string(int(cmd.ClipRect.w)));
    }
    // The page picture reaches the second area alone, and is cut to what it covers there; the
    // callbacks around it stay, once.
    EXPECT_EQ(cut, (std::vector<std::string>{"1@0,0-150,50", "1@600,400-1000,800", "callback", "7@600,400-801,441",
                                             "callback"}));

    // A clip with a fractional bottom: the whole frame's scissor (truncated) covers rows 101
    // to 440; cut by an area from row 400 the part still draws row 400, and row 440 too.
    Frame pen({{"Slide", {Command{1, {{0, 100, 1000, 440}}, ImVec4(0, 100, 1000, 440.5f)}}}});
    platform::clip_to_areas(pen.data, {{0, 400, 1000, 480}}, 800);
    ASSERT_EQ(pen.lists[0]->CmdBuffer.Size, 1);
    const ImVec4 clip = pen.lists[0]->CmdBuffer[0].ClipRect;
    // Compared as floats, without the cut to integers used above, so a bottom left at 440.5 would
    // fail here.
    EXPECT_EQ((std::vector<float>{clip.x, clip.y, clip.z, clip.w}), (std::vector<float>{0, 400, 1000, 441}));
}

}  // namespace
}  // namespace pralune::test
