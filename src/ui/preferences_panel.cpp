/*
 * Draws the preferences window anew in each frame: header, tab bar, then the chosen tab, whose
 * widgets read and write the settings through the references in PreferencesView. No setting is
 * copied between frames, so code that reads a value after its widget already acts on the new one.
 * A group box is a scope object closed by its destructor, which lets a tab function return early.
 */
#include "ui/preferences_panel.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <fmt/format.h>

#include "outputs/bandwidth_estimate.h"
#include "platform/unicode_text.h"
#include "ui/app.h"
#include "ui/layout.h"
#include "ui/web_links.h"
#include "ui/widgets.h"

namespace pralune::ui {

namespace {

constexpr float TAB_WIDTH = 75.0f;
constexpr float TAB_HEIGHT = 30.0f;
constexpr float CONTENT_MIN_WIDTH = 380.0f;
constexpr float GROUP_MARGIN = 6.0f;
constexpr float DRAG_WIDTH = 80.0f;
constexpr float SEPARATOR_SPACING = 6.0f;
constexpr Rgba GROUP_OUTLINE = rgba(70, 76, 76, 255);
constexpr Rgba BANDWIDTH_GREY = rgba(180, 180, 180, 255);
constexpr Rgba REST_NOTE = rgba(140, 140, 160, 255);

// The panel's fill is dark in both themes: under the light theme its widgets take the
// toolkit's dark colours, so that text and fields stay readable on it. (The window
// background colour is the panel's own by then; links read it for their colour.)
class PanelPalette {
public:
    // Fills a separate style with the dark colours and pushes each slot over the current style,
    // counting the pushes. Under the dark theme the count stays 0.
    explicit PanelPalette(bool dark_theme) {
        if (dark_theme) return;
        ImGuiStyle dark;
        ImGui::StyleColorsDark(&dark);
        for (int slot = 0; slot < ImGuiCol_COUNT; ++slot) {
            ImGui::PushStyleColor(slot, dark.Colors[slot]);
            ++pushed_;
        }
    }
    PanelPalette(const PanelPalette&) = delete;
    PanelPalette& operator=(const PanelPalette&) = delete;
    // Pops by count and not by the theme flag: the Dark Mode checkbox can flip that flag while
    // this object lives, and a mismatch would unbalance the colour stack.
    ~PanelPalette() { ImGui::PopStyleColor(pushed_); }

private:
    int pushed_ = 0;
};

// A group box whose first line is its title; `right_edge()` is the inner right edge that
// rows fill up to.
class Section {
public:
    // Members are initialised in the order of their declaration, so left_ takes the cursor
    // position before the box starts. An outer width of 380 gives a content width of 368 and a
    // right edge 374 past left_. The title doubles as the id scope of the section's widgets.
    Section(const char* title, float outer_width)
        : left_(ImGui::GetCursorScreenPos().x),
          box_(BoxStyle{Margins{GROUP_MARGIN, GROUP_MARGIN, GROUP_MARGIN, GROUP_MARGIN}, 4.0f, std::nullopt,
                        GROUP_OUTLINE, std::max(0.0f, outer_width - 2 * GROUP_MARGIN)}),
          right_(left_ + outer_width - GROUP_MARGIN) {
        ImGui::PushID(title);
        label(title, TextStyle::Heading);
    }
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;
    ~Section() {
        box_.end();
        ImGui::PopID();
    }
    float right_edge() const { return right_; }
    // The toolkit's separator across the box's content.
    void separator() const { ui::separator(SEPARATOR_SPACING, right_); }

private:
    float left_;
    FramedBox box_;
    float right_;
};

// Row label aligned with the framed widgets beside it.
void row_label(const char* text) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text);
    ImGui::SameLine();
}

// Measures from the cursor, so call it after the row label. The floor of 40 keeps a field usable
// beside a long caption and the width positive: the toolkit reads a negative one as a distance
// from the right edge.
void fill_to(float right_edge) { ImGui::SetNextItemWidth(std::max(40.0f, right_edge - ImGui::GetCursorScreenPos().x)); }

void text_row(const char* caption, const char* id, std::string& text, float right_edge) {
    row_label(caption);
    fill_to(right_edge);
    ImGui::InputText(id, &text);
}

// A click writes the value inside the loop. The labels are copied into strings because a
// string_view does not promise the terminating zero the toolkit needs.
template <class Value, std::size_t N>
void combo(const char* id, Value& value, const std::array<Value, N>& values, std::string_view (*closed)(Value),
           std::string_view (*listed)(Value), float width) {
    ImGui::SetNextItemWidth(width);
    if (!ImGui::BeginCombo(id, std::string(closed(value)).c_str())) return;
    for (Value v : values) {
        if (ImGui::Selectable(std::string(listed(v)).c_str(), v == value)) value = v;
    }
    ImGui::EndCombo();
}

// Room for the widest given text, the padding on both sides, the square arrow button (one frame
// height) and 8 spare points. Callers list the long labels by hand, so a longer new label has to
// be added there too.
float combo_width(std::initializer_list<std::string_view> texts) {
    float widest = 0;
    for (auto t : texts) widest = std::max(widest, ImGui::CalcTextSize(t.data(), t.data() + t.size()).x);
    return widest + ImGui::GetStyle().FramePadding.x * 2 + ImGui::GetFrameHeight() + 8;
}

// ---- Tab 0 ----

void display_section(PreferencesView& v, float width) {
    Section s("Display", width);
    ImGui::Checkbox("Dark Mode Appearance", &v.dark_mode);
    target_monitor_row(v.target_screen, v.monitors, v.monitors_enumerated_at, v.frame.now,
                       v.app.services.enumerate_monitors, s.right_edge());
    ImGui::Checkbox("Force Strict Fullscreen", &v.strict_fullscreen);
    always_on_top_checkbox(v.always_on_top, v.frame.port);
}

void presenter_tools_section(PreferencesView& v, float width) {
    Section s("Presenter Tools", width);
    ImGui::Checkbox("Enable Virtual Laser Pointer", &v.laser_enabled);
    ImGui::Checkbox("Enable Pen (Click & Drag)", &v.pen_enabled);
    if (ImGui::Button("Limpar desenhos")) v.app.controller.clear_slide_drawings();
}

void logo_section(PreferencesView& v, float width) {
    Section s("Logo Screen (Panic)", width);
    text_row("Image:", "##logo_path", v.logo_path, s.right_edge());
    if (ImGui::Button("Browse")) browse_logo(v.logo_path, v.app);
    ImGui::SameLine();
    if (ImGui::Button("Clear")) v.logo_path.clear();
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(fmt::format("Key: [{}]", platform::key_name(v.logo_key)).c_str());
}

void playlist_section(PreferencesView& v, float width) {
    Section s("Playlist", width);
    ImGui::Checkbox("Next loads next PDF", &v.next_loads_next_pdf);
    ImGui::Checkbox("Cut to black while loading", &v.cut_to_black_while_loading);
    ImGui::Checkbox("Show next PDF preview while loading", &v.show_next_preview_while_loading);
}

void general_tab(PreferencesView& v, float width) {
    display_section(v, width);
    space(8);
    presenter_tools_section(v, width);
    space(8);
    logo_section(v, width);
    space(8);
    playlist_section(v, width);
}

// ---- Tab 1 ----

void slider_whole(const char* text, std::uint64_t& value, std::uint64_t min, std::uint64_t max, float right_edge) {
    // The toolkit draws a slider's label to the right of the track, so the label and the gap
    // before it come off the available room. With 368 points left and 134 for both, the track is
    // 234 wide.
    const float label_width = ImGui::CalcTextSize(text).x + ImGui::GetStyle().ItemInnerSpacing.x;
    ImGui::SetNextItemWidth(std::max(60.0f, right_edge - ImGui::GetCursorScreenPos().x - label_width));
    // The clamp also covers numbers typed in with Ctrl+click. The data type has to match the
    // 64-bit variable, which is written through an untyped pointer.
    ImGui::SliderScalar(text, ImGuiDataType_U64, &value, &min, &max, "%llu", ImGuiSliderFlags_AlwaysClamp);
}

void performance_tab(PreferencesView& v, float width) {
    Section s("Performance", width);
    ImGui::TextUnformatted("Render Mode:");
    constexpr RenderModeChoice modes[] = {RenderModeChoice::Speed, RenderModeChoice::Balanced, RenderModeChoice::Quality};
    ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.5f, 0.5f));
    for (std::size_t i = 0; i < std::size(modes); ++i) {
        if (i > 0) ImGui::SameLine();
        const std::string text(closed_label(modes[i]));
        // A Selectable without a size takes the rest of the row. Sized to its text plus padding,
        // like a button, it leaves room for the other modes beside it.
        const ImVec2 size(ImGui::CalcTextSize(text.c_str()).x + ImGui::GetStyle().FramePadding.x * 2, ImGui::GetFrameHeight());
        if (ImGui::Selectable(text.c_str(), v.render_mode == modes[i], 0, size)) v.render_mode = modes[i];
    }
    ImGui::PopStyleVar();
    slider_whole("Cache Size (pages)", v.cache_size_pages, 5, 40, s.right_edge());
    slider_whole("RAM Limit (MB)", v.ram_limit_mb, 512, 16384, s.right_edge());
    ImGui::Checkbox("Force CPU Mode (Restart required)", &v.force_cpu);
}

// ---- Tab 2 ----

void resolution_and_fps_rows(const char* id, std::uint32_t& width, std::uint32_t& height, std::uint32_t& fps) {
    ImGui::PushID(id);
    row_label("Resolution:");
    drag_whole("##width", width, 640, 3840, DRAG_WIDTH);
    ImGui::SameLine();
    ImGui::TextUnformatted("x");
    ImGui::SameLine();
    drag_whole("##height", height, 360, 2160, DRAG_WIDTH);
    row_label("FPS:");
    drag_whole("##fps", fps, 15, 60, DRAG_WIDTH);
    ImGui::PopID();
}

void network_section(PreferencesView& v, float width) {
    Section s("Network Output", width);
    constexpr std::array<NetworkOutputMode, 3> modes{NetworkOutputMode::Off, NetworkOutputMode::Ndi, NetworkOutputMode::Omt};
    combo("##network_output_mode_combo", v.network_output_mode, modes, closed_label, list_label,
          combo_width({"OMT (Ultra Low Latency)", "NDI (Studio Level)"}));
    ImGui::Checkbox("Enviar Presenter View tambem", &v.send_presenter_view);
    // Read after the combo box, so a mode picked in this frame brings up its rows at once. The
    // fields of a mode that is not shown keep their values.
    const NetworkOutputMode mode = v.network_output_mode;
    if (mode == NetworkOutputMode::Off) return;
    s.separator();
    if (mode == NetworkOutputMode::Ndi) {
        // Both modes use the ids ##source_name and ##presenter_source, and separate scopes keep
        // their widget state apart. The scope has to be popped on each way out, here before the
        // return.
        ImGui::PushID("ndi");
        text_row("Source:", "##source_name", v.ndi_source_name, s.right_edge());
        if (v.send_presenter_view) {
            text_row("Presenter Source:", "##presenter_source", v.ndi_presenter_source_name, s.right_edge());
        }
        resolution_and_fps_rows("format", v.ndi_width, v.ndi_height, v.ndi_fps);
        ImGui::PopID();
        return;
    }
    ImGui::PushID("omt");
    text_row("Source:", "##source_name", v.omt_source_name, s.right_edge());
    if (v.send_presenter_view) {
        text_row("Presenter Source:", "##presenter_source", v.omt_presenter_source_name, s.right_edge());
    }
    row_label("Port (0 = auto):");
    drag_whole("##port", v.omt_port, std::uint16_t{0}, std::uint16_t{65535}, DRAG_WIDTH);
    resolution_and_fps_rows("format", v.omt_width, v.omt_height, v.omt_fps);
    row_label("Quality:");
    constexpr std::array<OmtQuality, 3> qualities{OmtQuality::Low, OmtQuality::Medium, OmtQuality::High};
    combo("##omt_quality_combo", v.omt_quality, qualities, closed_label, list_label,
          combo_width({"Medium (Balanced)", "High (Max Quality)", "Low (High Perf)"}));
    // Worked out in each frame from the values edited above, so the text follows a drag. The
    // quality goes in as its number, 0 for Low to 2 for High.
    const float estimate =
        network_bitrate_for(v.omt_width, v.omt_height, v.omt_fps, static_cast<std::uint8_t>(v.omt_quality));
    label(bandwidth_estimate_text(estimate), TextStyle::Normal, BANDWIDTH_GREY);
    ImGui::PopID();
}

void network_tab(PreferencesView& v, float width) {
    const std::string address = ndi_url(v.app.services.env);
    const Response link = hyperlink("NDI® · " + link_host_name(address));
    // The tooltip attaches to the item drawn last, so this call has to come directly after the
    // link.
    tooltip_for_last_item("NDI® is a registered trademark of Vizrt NDI AB.");
    if (link.clicked) open_link(v.app.services, address);
    network_section(v, width);
}

// ---- Tabs 3 to 5 ----

void video_tab(PreferencesView& v, float width) {
    Section s("Video Launch", width);
    constexpr std::array<VideoLaunchMode, 3> modes{VideoLaunchMode::Fullscreen, VideoLaunchMode::SystemDefault,
                                                   VideoLaunchMode::CustomCommand};
    combo("##video_launch_mode_combo", v.video_launch_mode, modes, closed_label, list_label,
          combo_width({"Fullscreen (VLC/mpv)", "Custom Command"}));
    // Read after the combo box as well. System Default has no options of its own and adds no row.
    if (v.video_launch_mode == VideoLaunchMode::Fullscreen) {
        ImGui::Checkbox("Prefer VLC", &v.prefer_vlc);
        ImGui::TextUnformatted("Closes after playback.");
    } else if (v.video_launch_mode == VideoLaunchMode::CustomCommand) {
        text_row("Path:", "##custom_player_path", v.custom_player_path, s.right_edge());
    }
}

void pro_tab(PreferencesView& v, float width) {
    Section s("Plugin API / Stream Deck", width);
    space(4);
    ImGui::Checkbox("Habilitar API REST", &v.rest_api_enabled);
    label("   Endpoints REST para integracao externa.", TextStyle::Small, REST_NOTE);
}

void shortcuts_tab(PreferencesView& v, float width) {
    Section s("Atalhos", width);
    ImGui::TextUnformatted(fmt::format("Next: {}", platform::key_name(v.next_key)).c_str());
    ImGui::TextUnformatted(fmt::format("Prev: {}", platform::key_name(v.prev_key)).c_str());
    ImGui::TextUnformatted(fmt::format("Black Screen: {}", platform::key_name(v.black_key)).c_str());
    ImGui::TextUnformatted("Check I18n for more...");
}

// The case numbers follow the order of PREFERENCES_TABS, so a new tab needs its title and its case
// at the same index. An index without a case leaves the content empty.
void preferences_tab_dispatch(PreferencesView& v, float width) {
    switch (v.preferences_tab) {
        case 0: general_tab(v, width); break;
        case 1: performance_tab(v, width); break;
        case 2: network_tab(v, width); break;
        case 3: video_tab(v, width); break;
        case 4: pro_tab(v, width); break;
        case 5: shortcuts_tab(v, width); break;
        default: break;
    }
}

void preferences_header(PreferencesView& v) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float right_edge = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    label("Preferencias", TextStyle::Heading);
    const float height = std::max(ImGui::GetItemRectSize().y, ImGui::GetFrameHeight());
    RightToLeftRow row(start, right_edge, height);
    // The row fills from the right, so the button's size is needed before it is drawn: its text
    // plus the padding on both sides.
    row.place(ImVec2(ImGui::CalcTextSize("Fechar").x + ImGui::GetStyle().FramePadding.x * 2, ImGui::GetFrameHeight()));
    if (ImGui::Button("Fechar")) v.close = true;
    // Returns to the left edge below the taller of heading and button. The empty Dummy submits an
    // item there, so the layout takes in the position set by hand.
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + height));
    ImGui::Dummy(ImVec2(0, 0));
}

void preferences_tab_bar(PreferencesView& v) {
    const float right_edge = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    WrapRow row(right_edge);
    ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.5f, 0.5f));
    for (std::uint8_t i = 0; i < std::size(PREFERENCES_TABS); ++i) {
        row.next(TAB_WIDTH);
        if (ImGui::Selectable(PREFERENCES_TABS[i], v.preferences_tab == i, 0, ImVec2(TAB_WIDTH, TAB_HEIGHT))) {
            // The bar is drawn before the tab's content, so the newly chosen tab already appears
            // in this frame.
            v.preferences_tab = i;
        }
    }
    ImGui::PopStyleVar();
}

void preferences_body(PreferencesView& v) {
    preferences_tab_bar(v);
    separator(SEPARATOR_SPACING, ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x);
    space(6);
    // The tab bar stays outside this child and so keeps its place while the content scrolls. A
    // size of 0 by 0 takes all the room left.
    ImGui::BeginChild("##preferences_scroll", ImVec2(0, 0), false);
    // At least the content's minimum width where the scroll area has that room; never past
    // its edge, where the scroll bar would hide it.
    const float width = std::max(std::min(CONTENT_MIN_WIDTH, ImGui::GetContentRegionAvail().x), 1.0f);
    ImGui::BeginGroup();
    // With 500 points of room the width is 380, with 300 it is 300, and with none it is 1, so a
    // section never gets a zero width.
    preferences_tab_dispatch(v, width);
    ImGui::EndGroup();
    ImGui::EndChild();
}

// DragScalar works through untyped pointers, so the type has to name the same integer size as
// Value: U32 on a 16-bit port would write past it. The overloads below keep the two matched. A
// drag of 40 points moves the value by 10.
template <class Value>
bool drag_whole_impl(const char* id, Value& value, Value min, Value max, float width, ImGuiDataType type,
                     const char* format) {
    ImGui::SetNextItemWidth(width);
    return ImGui::DragScalar(id, type, &value, 0.25f, &min, &max, format, ImGuiSliderFlags_AlwaysClamp);
}

}  // namespace

bool drag_whole(const char* id, std::uint32_t& value, std::uint32_t min, std::uint32_t max, float width) {
    return drag_whole_impl(id, value, min, max, width, ImGuiDataType_U32, "%u");
}

bool drag_whole(const char* id, std::uint16_t& value, std::uint16_t min, std::uint16_t max, float width) {
    return drag_whole_impl(id, value, min, max, width, ImGuiDataType_U16, "%u");
}

void always_on_top_checkbox(bool& always_on_top, platform::FramePort& port) {
    // Checkbox returns true only in the frame of the click, with the flag already flipped, so each
    // toggle sends one command for the new state. Setting the flag elsewhere sends nothing from
    // here.
    if (ImGui::Checkbox("Always on Top (Presenter)", &always_on_top)) {
        port.send_command(always_on_top ? platform::ViewportCommand::AlwaysOnTop : platform::ViewportCommand::NormalLevel);
    }
}

void browse_logo(std::string& logo_path, const App& app) {
    if (!app.services.pick_any_file) return;
    auto chosen = app.services.pick_any_file();
    // The path is shown in a text field, and the toolkit's text is UTF-8.
    if (chosen && platform::is_valid_utf8(*chosen)) logo_path = std::move(*chosen);
}

// The initialisers match the members by position, not by name, so a new field goes in at the same
// place here and in the struct. Two neighbouring bools swapped by mistake would still compile, and
// their checkboxes would edit each other's setting. The references point into app, which has to
// outlive the view.
PreferencesView preferences_view(App& app, bool& close, FrameContext& frame) {
    Preferences& p = app.preferences;
    return PreferencesView{close,
                           app,
                           p.strict_fullscreen,
                           p.always_on_top,
                           p.render_mode,
                           p.cache_size_pages,
                           p.ram_limit_mb,
                           p.force_cpu,
                           p.dark_mode,
                           p.laser_enabled,
                           p.pen_enabled,
                           p.network_output_mode,
                           p.ndi_source_name,
                           p.ndi_presenter_source_name,
                           p.ndi_width,
                           p.ndi_height,
                           p.ndi_fps,
                           p.omt_source_name,
                           p.omt_presenter_source_name,
                           p.omt_width,
                           p.omt_height,
                           p.omt_fps,
                           p.omt_quality,
                           p.omt_port,
                           p.send_presenter_view,
                           p.logo_path,
                           p.next_loads_next_pdf,
                           p.cut_to_black_while_loading,
                           p.show_next_preview_while_loading,
                           p.video_launch_mode,
                           p.prefer_vlc,
                           p.custom_player_path,
                           p.next_key,
                           p.prev_key,
                           p.black_key,
                           p.logo_key,
                           p.target_screen,
                           p.rest_api_enabled,
                           app.monitors,
                           app.monitors_enumerated_at,
                           app.preferences_tab,
                           frame};
}

// The palette lives to the end of the function and so covers header, tab bar and body. It takes
// dark_mode as it is on entry: a click on that checkbox changes these colours from the next call
// on.
void preferences_panel(PreferencesView& v) {
    PanelPalette palette(v.dark_mode);
    preferences_header(v);
    space(6);
    preferences_body(v);
}

}  // namespace pralune::ui
