/*
 * Draws the header and the status bar and works out what they show. The texts, colours and enabled
 * states come from functions that only read the App, while the drawing functions place the widgets
 * and act on clicks at once. Both bars take the network state from network_status_badge, so they
 * agree on it. Resetting the cache is limited by a time stamp in the App, which the toolbar reads
 * to disable the button and cache_reset checks again before it acts.
 */
#include "ui/header_bar.h"

#include <imgui.h>

#include <algorithm>
#include <fmt/format.h>

#include "platform/version.h"
#include "ui/app.h"
#include "ui/playlist_ops.h"
#include "ui/widgets.h"

namespace pralune::ui {

namespace {

constexpr Rgba GREEN = rgba(28, 153, 106, 255);
constexpr Rgba RED = rgba(196, 65, 73, 255);
constexpr Rgba STAT_FILL = rgba(42, 51, 57, 255);

// An error of either feed wins over a running sender: an OMT sender whose worker failed
// is still there, and must not read as on air.
template <class Outputs>
NetworkBadge feed_badge(const Outputs& outputs, std::string_view tech, std::string_view armed_hint) {
    // When both feeds have failed, the hint carries the audience error and the presenter's is not
    // shown.
    if (outputs.audience_error || outputs.presenter_error) {
        return NetworkBadge{fmt::format("{} ERR", tech), RED,
                            outputs.audience_error ? outputs.audience_error : outputs.presenter_error};
    }
    // Only the audience sender counts as on: with just the presenter sender running, the badge
    // still reads "ARMED".
    if (outputs.audience) return NetworkBadge{fmt::format("{} ON", tech), GREEN, std::nullopt};
    return NetworkBadge{fmt::format("{} ARMED", tech), AMBER, std::string(armed_hint)};
}

void tally_chip(std::vector<StatusBadge>& out, const FeedTally& tally, std::string_view program_text,
                std::string_view preview_text, std::string_view who) {
    // Program wins when both flags are set, and with neither flag no chip is added.
    if (tally.on_program) {
        out.push_back({std::string(program_text), RED, fmt::format("NDI tally: {} output is on program.", who)});
    } else if (tally.on_preview) {
        out.push_back({std::string(preview_text), AMBER, fmt::format("NDI tally: {} output is on preview.", who)});
    }
}

void brand_block(App& app, FrameContext& frame) {
    const ImVec2 row_start = ImGui::GetCursorScreenPos();
    const float right_edge = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    {
        FramedBox box(BoxStyle{margins(12, 7), 8.0f, rgba(18, 27, 32, 255), rgba(31, 196, 181, 95), 0});
        // The name and the taller badge stand centred on one line, as in a row of the toolkit.
        const float name_h = text_size("Pralune", TextStyle::Normal, true).y;
        const float badge_h = text_size(version_text(), TextStyle::Small, true).y + 6;
        // The taller of the two sets the line, and the other is moved down by half the difference:
        // heights of 20 and 18 put the badge 1 lower. This relies on badge_h matching the height
        // the badge is drawn with.
        const float line_h = std::max(name_h, badge_h);
        const ImVec2 line = ImGui::GetCursorScreenPos();
        ImGui::SetCursorScreenPos(ImVec2(line.x, line.y + (line_h - name_h) / 2));
        label("Pralune", TextStyle::Normal, LIGHT, true);
        ImGui::SameLine();
        ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, line.y + (line_h - badge_h) / 2));
        badge_with_tooltip_str(version_text(), rgba(20, 86, 92, 255));
        // Closed by hand, so that the box is the last item when its corner is read below; the
        // destructor then does nothing more.
        box.end();
    }
    const ImVec2 brand_max = ImGui::GetItemRectMax();
    const float row_height = std::max(brand_max.y - row_start.y, 30.0f);

    // Taken once before the buttons are drawn. A click handled in this row changes the App at
    // once, but the buttons after it still show the earlier state until the next frame.
    const ToolbarState state = toolbar_state(app, frame.now);
    // Buttons are placed from the right edge inwards, so the first one in the code stands furthest
    // right and "Carregar PDF" ends up leftmost.
    RightToLeftRow row(ImVec2(brand_max.x, row_start.y), right_edge, row_height);
    float bottom = brand_max.y;
    // Reads the rectangle of the last item, so it has to run after each button and before anything
    // else is drawn. It keeps the lowest edge reached by the brand box or a button.
    auto placed = [&] { bottom = std::max(bottom, ImGui::GetItemRectMax().y); };

    row.place(ImVec2(128, 30));
    if (toolbar_button(state.present_text, state.present_fill).clicked) app.presenting = !app.presenting;
    placed();
    row.place(ImVec2(128, 30));
    if (toolbar_button("Opcoes", rgba(59, 65, 69, 255)).clicked) app.preferences.preferences_open = true;
    placed();
    row.place(framed_button_size("Limpar cache", ImVec2(120, 30)));
    const Response reset = framed_button("Limpar cache", rgba(87, 73, 46, 255), ImVec2(120, 30), state.cache_reset_enabled);
    // Must come before any other item, because the tooltip belongs to the last one drawn.
    if (reset.hovered && state.cache_reset_enabled) tooltip_for_last_item("Reinicia o carregamento de PDF sem apagar a playlist.");
    if (reset.clicked) cache_reset(app, frame.now);
    placed();
    row.place(framed_button_size("Fechar PDF", ImVec2(112, 30)));
    if (framed_button("Fechar PDF", rgba(83, 62, 66, 255), ImVec2(112, 30), state.close_enabled).clicked) {
        unload_presentation(app);
    }
    placed();
    row.place(ImVec2(128, 30));
    if (toolbar_button("Carregar PDF", rgba(31, 119, 130, 255)).clicked) pick_pdf_and_load(app);
    placed();

    // The row leaves the cursor beside its last button. This returns it to the left edge under the
    // lowest item, and the empty item makes the layout take up that position.
    ImGui::SetCursorScreenPos(ImVec2(row_start.x, bottom));
    ImGui::Dummy(ImVec2(0, 0));
}

void status_chips_row(App& app) {
    const HeaderChipValues v = header_chip_values(app);
    const NetworkBadge badge = network_status_badge(app);
    // The wrap limit lies 10 short of the content's right edge. The FramedBox opened in header_bar
    // sets no width limit itself, so the chips have to wrap in time on their own.
    const float right_edge = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x - 10;
    WrapRow row(right_edge);
    // The width is needed before drawing, because the row decides on a line break first; width and
    // chip must therefore be given the same text.
    row.next(status_chip_width("Estado", v.state));
    status_chip("Estado", v.state, AMBER);
    row.next(status_chip_width("Slide", v.slide));
    status_chip("Slide", v.slide, TEAL);
    row.next(status_chip_width("PDF", v.file));
    status_chip("PDF", v.file, LIGHT, v.file_hover);
    row.next(status_chip_width("Rede", badge.text));
    status_chip("Rede", badge.text, badge.colour, badge.hint);
}

}  // namespace

NetworkBadge network_status_badge(const App& app) {
    switch (app.preferences.network_output_mode) {
        case NetworkOutputMode::Off: return NetworkBadge{"NET OFF", rgba(54, 61, 66, 255), std::nullopt};
        case NetworkOutputMode::Ndi:
            return feed_badge(app.ndi_outputs, "NDI", "NDI selecionado; aguardando inicializacao da saida.");
        // Any mode other than Off and Ndi is shown as OMT.
        default: return feed_badge(app.omt_outputs, "OMT", "OMT selecionado; aguardando cliente ou inicializacao.");
    }
}

HeaderChipValues header_chip_values(const App& app) {
    const Controller& c = app.controller;
    HeaderChipValues v;
    // A loaded document wins over a load that has started.
    v.state = c.loaded ? "EM APRESENTACAO" : (c.load_started ? "CARREGANDO PDF" : "PRONTO");
    // Pages are counted from 0 inside: page 2 of 12 shows as "3 / 12". A loaded document without
    // pages shows "-".
    v.slide = (c.loaded && c.page_count > 0) ? fmt::format("{} / {}", c.current_page + 1, c.page_count) : "-";
    if (c.current_path) {
        v.file = display_file_name(*c.current_path);
        v.file_hover = *c.current_path;
    } else {
        v.file = "Sem arquivo";
    }
    return v;
}

bool cache_reset_allowed(const std::optional<std::chrono::steady_clock::time_point>& last,
                         std::chrono::steady_clock::time_point now) {
    if (!last) return true;
    // Exactly 750 ms is enough, 749 ms is not.
    return now - *last >= std::chrono::milliseconds(750);
}

ToolbarState toolbar_state(const App& app, std::chrono::steady_clock::time_point now) {
    ToolbarState s;
    s.present_text = app.presenting ? "Parar F5" : "Apresentar F5";
    s.present_fill = app.presenting ? RED : GREEN;
    // Needs something to reload, an open file or a playlist entry, and the pause since the last
    // reset to be over. The button is therefore disabled for a moment after each use.
    s.cache_reset_enabled = (app.controller.current_path.has_value() || !app.controller.playlist.empty()) &&
                            cache_reset_allowed(app.last_cache_reset, now);
    s.close_enabled = app.controller.current_path.has_value();
    return s;
}

void cache_reset(App& app, std::chrono::steady_clock::time_point now) {
    // Checked here too, so the pause holds for callers that do not go through the button.
    if (!cache_reset_allowed(app.last_cache_reset, now)) return;
    app.last_cache_reset = now;
    // Picked before unloading, so that the choice does not depend on what unloading leaves in the
    // controller. The live entry comes before the selected one.
    const std::optional<std::uint64_t> entry = app.controller.current_index ? app.controller.current_index : app.selected_entry;
    unload_presentation(app);
    app.thumb_textures.clear();
    // The requested and failed marks go together with the textures; marks left behind would
    // describe thumbnails that no longer exist.
    app.thumbs_requested.clear();
    app.thumbs_failed.clear();
    app.previews_failed.clear();
    // An index may outlive its entry: with three entries, index 3 is refused. Without a valid
    // entry nothing is loaded and the selection is cleared.
    if (entry && *entry < app.controller.playlist.size()) {
        app.selected_entry = entry;
        load_playlist_entry(app, *entry);
    } else {
        app.selected_entry.reset();
    }
}

std::array<std::string, 2> system_figure_texts(const RenderProfile& profile) {
    // Shifting by 20 divides by 1,048,576 and drops the fraction: 3,758,096,384 shows as 3584.
    return {fmt::format("CPU {:.1f}%", profile.cpu_percent),
            fmt::format("RAM {} / {} MB", profile.ram_used >> 20, profile.ram_total >> 20)};
}

std::vector<StatusBadge> status_badges(const App& app) {
    const RenderProfile& p = app.render_profile;
    std::vector<StatusBadge> out;
    out.push_back({fmt::format("MODE {}", p.mode_label), STAT_FILL, std::nullopt});
    for (auto& figure : system_figure_texts(p)) out.push_back({std::move(figure), STAT_FILL, std::nullopt});
    out.push_back({fmt::format("GPU {}", p.gpu_backend), STAT_FILL, p.gpu_name});
    const NetworkBadge badge = network_status_badge(app);
    out.push_back({badge.text, badge.colour, badge.hint});
    // A feed in error, or without a sender, shows no tally: its last one is stale.
    const NdiOutputs& ndi = app.ndi_outputs;
    // Tallies belong to NDI alone, so the other modes add no chip even if older tally values are
    // still stored.
    if (app.preferences.network_output_mode == NetworkOutputMode::Ndi) {
        if (ndi.audience && !ndi.audience_error) {
            tally_chip(out, ndi.audience_tally, "ON AIR", "PREVIEW", "audience");
        }
        // The presenter chip also needs the preference for sending that view, whereas the audience
        // chip depends only on its sender and error.
        if (app.preferences.send_presenter_view && ndi.presenter && !ndi.presenter_error) {
            tally_chip(out, ndi.presenter_tally, "PRESENTER PROGRAM", "PRESENTER PREVIEW", "presenter");
        }
    }
    return out;
}

std::string footer_text() { return fmt::format("by Ostrevo | {}", version_text()); }

void header_bar(App& app, FrameContext& frame) {
    brand_block(app, frame);
    // The gap comes after the toolbar row has put the cursor back at the left edge.
    space(9);
    FramedBox group(BoxStyle{margins(10, 8), 8.0f, rgba(12, 18, 22, 255), rgba(37, 56, 61, 255), 0});
    status_chips_row(app);
    // Ending the box draws its fill and outline, whose size is known only after the chips have
    // wrapped.
    group.end();
}

void status_bar(App& app, FrameContext&) {
    const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    // Written on each draw, so the stored area follows the window when it moves or changes size.
    app.status_bar_area = platform::WindowArea{at.x, at.y, size.x, size.y};
    const float right_edge = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    WrapRow row(right_edge);
    for (auto& badge : status_badges(app)) {
        // The width comes first here as well: the row wraps before a badge that would cross the
        // edge.
        row.next(badge_width(badge.text));
        badge_with_tooltip(badge.text, badge.fill, badge.hover);
    }
    space(2);
    label(footer_text(), TextStyle::Normal, rgba(120, 132, 136, 255), true);
}

}  // namespace pralune::ui
