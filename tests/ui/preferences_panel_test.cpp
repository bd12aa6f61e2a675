// The preferences window without a window: its view over the App, the panel inside the
// whole frame, and its widgets driven by the pointer in a window of their own.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>

#include "draw_probe.h"
#include "ui/preferences_panel.h"
#include "ui_rig.h"

namespace pralune::test {
namespace {

using platform::ViewportCommand;

// One widget alone in a window; the pointer is moved and pressed between frames.
struct WidgetRig {
    HeadlessGui gui;
    // The rectangle of the drawn item as of the last frame. frame() writes it and centre() reads
    // it, so at least one frame has to run before drag() or click() can aim.
    ImVec2 item_min, item_max;

    // Runs one whole toolkit frame with the given pointer state. Clicks and releases arise from
    // comparing `down` with the frame before, so a press or release needs a call of its own.
    // `draw` should end with the widget under test, since the last item is the one measured.
    template <class Draw>
    void frame(Draw draw, ImVec2 mouse, bool down = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1268, 200));
        ImGui::Begin("widget", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        draw();
        // Read before End(), because the toolkit's "last item" is the widget only while its own
        // window is current.
        item_min = ImGui::GetItemRectMin();
        item_max = ImGui::GetItemRectMax();
        ImGui::End();
        ImGui::Render();
    }
    ImVec2 centre() const { return ImVec2((item_min.x + item_max.x) / 2, (item_min.y + item_max.y) / 2); }
    // Press on the item, move by `dx` points in steps, release.
    template <class Draw>
    void drag(Draw draw, float dx) {
        // Fixed before the first frame, since each frame rewrites the rectangle that centre()
        // uses.
        const ImVec2 start = centre();
        frame(draw, start);
        frame(draw, start, true);
        const int steps = 20;
        // With dx = 80 the pointer advances 4 points per frame, so the widget sees a gradual
        // movement and not one jump.
        for (int i = 1; i <= steps; ++i) frame(draw, ImVec2(start.x + dx * i / steps, start.y), true);
        frame(draw, ImVec2(start.x + dx, start.y));
    }
    template <class Draw>
    void click(Draw draw) {
        const ImVec2 at = centre();
        frame(draw, at);
        frame(draw, at, true);
        frame(draw, at);
    }
};

TEST(PreferencesWidgets, DragValuesMoveAQuarterPerPointInWholeStepsAndStopAtTheirRange) {
    WidgetRig rig;
    std::uint32_t fps = 30;
    auto fps_drag = [&] { ui::drag_whole("##fps", fps, 15, 60, 80); };
    // The pointer is off the widget here: this frame just lays it out, so that drag() knows its
    // centre.
    rig.frame(fps_drag, ImVec2(-10, -10));
    // The toolkit counts the movement once the pointer has passed its drag threshold (a few
    // points that tell a drag from a click), so a step may be lost at the start.
    rig.drag(fps_drag, 80);
    // 80 points at a quarter each are 20, so 30 becomes 50, or 49 if a step is lost to the
    // threshold.
    EXPECT_NEAR(fps, 50u, 1u);
    rig.drag(fps_drag, 400);
    // 400 points would add 100; the value stops at 60. The next drag would take off 150 and stops
    // at 15.
    EXPECT_EQ(fps, 60u);
    rig.drag(fps_drag, -600);
    EXPECT_EQ(fps, 15u);

    // Five below the top of the type: 200 points would add 50, and a sum wrapped to 16 bits would
    // show 44 instead of 65535. Going back 40 points takes off 10.
    std::uint16_t port = 65530;
    auto port_drag = [&] { ui::drag_whole("##port", port, std::uint16_t{0}, std::uint16_t{65535}, 80); };
    rig.frame(port_drag, ImVec2(-10, -10));
    rig.drag(port_drag, 200);
    EXPECT_EQ(port, 65535u);
    rig.drag(port_drag, -40);
    EXPECT_NEAR(port, 65525u, 1u);
}

TEST(PreferencesWidgets, AlwaysOnTopSendsTheWindowLevelOnlyWhenToggled) {
    WidgetRig rig;
    FakePort port;
    bool on_top = false;
    auto checkbox = [&] { ui::always_on_top_checkbox(on_top, port); };
    rig.frame(checkbox, ImVec2(-10, -10));
    rig.click(checkbox);
    EXPECT_TRUE(on_top);
    EXPECT_EQ(port.commands, std::vector<ViewportCommand>{ViewportCommand::AlwaysOnTop});
    // Frames without a click: the box stays ticked, yet the list of commands must not grow.
    rig.frame(checkbox, ImVec2(-10, -10));
    rig.frame(checkbox, ImVec2(-10, -10));
    EXPECT_EQ(port.commands.size(), 1u);
    rig.click(checkbox);
    EXPECT_FALSE(on_top);
    EXPECT_EQ(port.commands, (std::vector<ViewportCommand>{ViewportCommand::AlwaysOnTop, ViewportCommand::NormalLevel}));
}

TEST(PreferencesWidgets, BrowseTakesOnlyAChosenUnicodePath) {
    // A cancelled dialog and a path that is not valid UTF-8 (0xFF and 0xFE occur in no UTF-8 text)
    // both leave the old logo in place.
    const struct {
        std::optional<std::string> chosen;
        std::string after;
    } cases[] = {
        {"/home/op/Logotipo ç.png", "/home/op/Logotipo ç.png"},
        {std::nullopt, "/old/logo.png"},
        {std::string("/home/op/\xff\xfe.png"), "/old/logo.png"},
    };
    for (const auto& c : cases) {
        AppRig rig;
        ui::App& app = rig.create();
        rig.file_dialog_choice = c.chosen;
        std::string logo = "/old/logo.png";
        ui::browse_logo(logo, app);
        EXPECT_EQ(rig.file_dialogs, 1);
        EXPECT_EQ(logo, c.after);
    }
}

TEST(PreferencesView, RefersToTheAppsOwnFields) {
    AppRig rig;
    ui::App& app = rig.create();
    bool close = false;
    platform::WindowInput input;
    ui::FrameContext frame{rig.port, input, rig.start};
    ui::PreferencesView v = ui::preferences_view(app, close, frame);
    // Values are written through the view and read back from the App below. A member of the view
    // that held a copy, or was bound to the wrong field, would leave the App's value different.
    v.ndi_width = 1280;
    v.ndi_height = 720;
    v.ndi_fps = 30;
    v.omt_width = 3840;
    v.omt_height = 2160;
    v.omt_fps = 25;
    v.omt_port = 9000;
    v.ndi_source_name = "A";
    v.ndi_presenter_source_name = "B";
    v.omt_source_name = "C";
    v.omt_presenter_source_name = "D";
    v.cache_size_pages = 7;
    v.ram_limit_mb = 4096;
    v.target_screen = 3;
    v.preferences_tab = 4;
    v.laser_enabled = false;
    v.pen_enabled = true;
    const ui::Preferences& p = app.preferences;
    EXPECT_EQ(std::tie(p.ndi_width, p.ndi_height, p.ndi_fps), std::make_tuple(1280u, 720u, 30u));
    EXPECT_EQ(std::tie(p.omt_width, p.omt_height, p.omt_fps, p.omt_port), std::make_tuple(3840u, 2160u, 25u, std::uint16_t{9000}));
    // Joined in a fixed order, so two names bound crosswise would give "BACD" or the like.
    EXPECT_EQ(p.ndi_source_name + p.ndi_presenter_source_name + p.omt_source_name + p.omt_presenter_source_name, "ABCD");
    EXPECT_EQ(std::tie(p.cache_size_pages, p.ram_limit_mb, p.target_screen), std::make_tuple(7u, 4096u, 3u));
    EXPECT_EQ(app.preferences_tab, 4);
    EXPECT_FALSE(p.laser_enabled);
    EXPECT_TRUE(p.pen_enabled);
    // Addresses are compared, since equal contents would not tell a reference from a copy.
    EXPECT_EQ(&v.monitors, &app.monitors);
    EXPECT_EQ(&v.app, &app);
}

// The scroll area of the open preferences window.
const char* preferences_scroll_window() {
    // The toolkit names a child window after its parent, with an id at the end, so the match is by
    // prefix. Windows stay in this list after they stop being drawn, hence the check of Active.
    // The returned text belongs to the window.
    for (ImGuiWindow* w : GImGui->Windows) {
        if (std::string_view(w->Name).starts_with("##preferences/") && w->Active) return w->Name;
    }
    return nullptr;
}

TEST(PreferencesPanel, BandwidthLineShowsOnlyInOmtMode) {
    AppRig rig;
    ui::App& app = rig.create();
    app.preferences.preferences_open = true;
    app.preferences_tab = 2;
    const ui::Rgba grey = ui::rgba(180, 180, 180, 255);
    auto grey_drawn = [&] {
        const char* scroll = preferences_scroll_window();
        return scroll && drawn_in(scroll, grey).has_value();
    };
    // The last case goes back from OMT to NDI, so the line has to vanish again as well as appear.
    const struct {
        ui::NetworkOutputMode mode;
        bool shown;
    } cases[] = {{ui::NetworkOutputMode::Off, false}, {ui::NetworkOutputMode::Ndi, false},
                 {ui::NetworkOutputMode::Omt, true}, {ui::NetworkOutputMode::Ndi, false}};
    int at = 1;
    for (const auto& c : cases) {
        app.preferences.network_output_mode = c.mode;
        rig.frame(10ms * at++);
        EXPECT_EQ(grey_drawn(), c.shown) << static_cast<int>(c.mode);
    }
    // Another tab shows no network rows.
    app.preferences.network_output_mode = ui::NetworkOutputMode::Omt;
    // The mode stays on OMT, so the change of tab is what takes the line away.
    app.preferences_tab = 3;
    rig.frame(10ms * at++);
    EXPECT_FALSE(grey_drawn());
}

TEST(PreferencesPanel, FecharEndsTheWindowAndReopeningKeepsTheTab) {
    AppRig rig;
    ui::App& app = rig.create();
    app.preferences.preferences_open = true;
    app.preferences_tab = 5;
    for (int i = 1; i <= 3; ++i) rig.frame(10ms * i);
    const ImGuiWindow* panel = ImGui::FindWindowByName("##preferences");
    ASSERT_TRUE(panel && panel->Active);
    // "Fechar" stands at the right end of the header row, inside the 18-point margin.
    const ImVec2 size = ImGui::CalcTextSize("Fechar");
    const ImGuiStyle& style = ImGui::GetStyle();
    // A button is its text plus the frame padding on both sides, so its centre lies half the text
    // and one padding inside the margin. With a text 40 wide and a padding of 4 that is 18 + 20 +
    // 4 = 42 points from the panel's right edge.
    const ImVec2 at(panel->Pos.x + panel->Size.x - 18 - size.x / 2 - style.FramePadding.x,
                    panel->Pos.y + 14 + ImGui::GetFrameHeight() / 2);
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    rig.frame(40ms);
    io.MouseDown[0] = true;
    rig.frame(50ms);
    io.MouseDown[0] = false;
    // A toolkit button acts on the release, so the flag is checked after this frame and not after
    // the press.
    rig.frame(60ms);
    EXPECT_FALSE(app.preferences.preferences_open);
    io.MousePos = ImVec2(-10, -10);
    // The click came while the panel was being drawn; it takes a frame that no longer submits the
    // window for Active to turn false.
    rig.frame(70ms);
    EXPECT_FALSE(ImGui::FindWindowByName("##preferences")->Active);
    app.preferences.preferences_open = true;
    rig.frame(80ms);
    EXPECT_EQ(app.preferences_tab, 5);
    EXPECT_TRUE(ImGui::FindWindowByName("##preferences")->Active);
}

// The side panels' frames: the fill, and the stroke around the whole panel (the inner-edge
// separator line is of the same colour). The header and status bar keep their one line.
TEST(PanelFrames, SidePanelsAreOutlinedByTheirStroke) {
    AppRig rig;
    ui::App& app = rig.create({"pralune", "--pdf", rig.pdf("deck.pdf")});
    rig.deliver_open(3);
    rig.frame(10ms);
    rig.frame(20ms);
    const struct {
        const char* window;
        ui::Rgba fill, stroke;
        bool preferences_open;
    } cases[] = {
        {"##playlist", ui::rgba(18, 25, 30, 225), ui::rgba(31, 196, 181, 55), false},
        {"##presenter_desk", ui::rgba(18, 25, 30, 225), ui::rgba(31, 196, 181, 45), false},
        {"##compact_playlist", ui::rgba(18, 25, 30, 235), ui::rgba(31, 196, 181, 45), true},
        {"##preferences", ui::rgba(24, 25, 24, 255), ui::rgba(58, 64, 64, 255), true},
    };
    int at = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        app.preferences.preferences_open = c.preferences_open;
        rig.frame(10ms * at++);
        rig.frame(10ms * at++);
        const ImGuiWindow* panel = ImGui::FindWindowByName(c.window);
        ASSERT_TRUE(panel && panel->Active);
        // The stroke is translucent in three of the cases, so it is looked up by the colour that
        // results from laying it over the fill.
        const auto line = drawn_in(c.window, ui::over(c.stroke, c.fill));
        ASSERT_TRUE(line);
        // All four sides are checked because the separator has the same colour: alone it would
        // touch one vertical side and leave min.x and max.x close together.
        EXPECT_NEAR(line->min.x, panel->Pos.x, 2.5f);
        EXPECT_NEAR(line->max.x, panel->Pos.x + panel->Size.x, 2.5f);
        EXPECT_NEAR(line->min.y, panel->Pos.y, 2.5f);
        EXPECT_NEAR(line->max.y, panel->Pos.y + panel->Size.y, 2.5f);
    }
    const ImGuiWindow* header = ImGui::FindWindowByName("##header");
    const auto header_line = drawn_in("##header", ui::over(ui::rgba(31, 196, 181, 75), ui::rgba(14, 20, 24, 235)));
    ASSERT_TRUE(header && header_line);
    // The topmost point in the line's colour is already in the last 2 points of the header, which
    // rules out an outline.
    EXPECT_GT(header_line->min.y, header->Pos.y + header->Size.y - 2);
}

// The preferences panel: 14 points below its content; under the tab bar the toolkit's
// separator of spacing 6 (its line in the middle of 6 points) and 6 points of space.
TEST(PreferencesPanel, BottomMarginAndTheSeparatorUnderTheTabs) {
    AppRig rig;
    ui::App& app = rig.create();
    app.preferences.preferences_open = true;
    app.preferences_tab = 5;  // the last tab: its fill is in the tab bar's last row
    for (int i = 1; i <= 3; ++i) rig.frame(10ms * i);
    const ImGuiWindow* panel = ImGui::FindWindowByName("##preferences");
    const char* scroll_name = preferences_scroll_window();
    ASSERT_TRUE(panel && scroll_name);
    const ImGuiWindow* scroll = ImGui::FindWindowByName(scroll_name);
    EXPECT_NEAR(panel->Pos.y + panel->Size.y - (scroll->Pos.y + scroll->Size.y), 16.0f, 0.5f);

    // A style of its own, filled with the toolkit's dark colours; the style in use is left
    // untouched.
    ImGuiStyle dark;
    ImGui::StyleColorsDark(&dark);
    const auto line = drawn_in("##preferences", ImGui::ColorConvertFloat4ToU32(dark.Colors[ImGuiCol_Separator]));
    const auto selected_tab = drawn_in("##preferences", ImGui::ColorConvertFloat4ToU32(dark.Colors[ImGuiCol_Header]));
    ASSERT_TRUE(line && selected_tab);
    // The selected tab's fill reaches half the item spacing below the tab row.
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    // With a spacing of 4 the fill reaches 4 - 2 = 2 points below the row; with 5 it would be 5 -
    // 2 = 3.
    const float row_bottom = selected_tab->max.y - (spacing - std::floor(spacing / 2));
    // One item spacing, then half of the separator's 6 points: 7 for a spacing of 4. Below the
    // line come the other 3, the spacing and the 6 points of space, 13 in all.
    EXPECT_NEAR(line->centre_y() - row_bottom, spacing + 3.0f, 1.0f);
    EXPECT_NEAR(scroll->Pos.y - line->centre_y(), 3.0f + spacing + 6.0f, 1.0f);
}

TEST(PreferencesPanel, MonitorRowReenumeratesThroughTheServicesWhenDue) {
    AppRig rig;
    ui::App& app = rig.create();
    app.preferences.preferences_open = true;
    // Added after the App was created, so the App still holds the list with one monitor until it
    // enumerates again.
    rig.monitors->list.push_back({"side", 1920, 0, 1280, 720, false});
    rig.frame(10s + 900ms);
    EXPECT_EQ(app.monitors.size(), 1u);
    rig.frame(11s);
    EXPECT_EQ(app.monitors.size(), 2u);
    // The time kept is that of the frame that enumerated, from which the next interval can be
    // counted.
    EXPECT_EQ(app.monitors_enumerated_at, rig.start + 11s);
}

}  // namespace
}  // namespace pralune::test
