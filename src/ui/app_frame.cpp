/*
 * Runs one frame of the main window and the short wakes between frames. A frame first settles the
 * state (capture, close request, theme, monitors, arrived results, input) and then draws panels
 * from it, so the panels show what the steps above them have just changed. The state lives in App;
 * the steps hand it on through its fields and ask the port for further frames or wakes. When the V
 * key stopped a running player, the frame ends early without header, playlist or central panel.
 */
#include <imgui.h>

#include "ui/app.h"
#include "ui/app_steps.h"
#include "ui/header_bar.h"
#include "ui/name_glyphs.h"
#include "ui/playlist_panel.h"
#include "ui/preferences_panel.h"
#include "ui/presenter_desk.h"
#include "ui/slide_view.h"
#include "ui/update_strip.h"
#include "ui/web_links.h"

namespace pralune::ui {

namespace {

const SidePanel UPDATE_STRIP{"##update_strip", Side::Top, PanelStyle{}, 20};
const SidePanel HEADER{"##header", Side::Top,
                       PanelStyle{margins(16, 12), rgba(14, 20, 24, 235), rgba(31, 196, 181, 75)}, 20};
const SidePanel STATUS_BAR{"##status_bar", Side::Bottom,
                           PanelStyle{margins(12, 7), rgba(12, 17, 20, 245), rgba(31, 196, 181, 50)}, 20};
// Stands in for PLAYLIST while the preferences are open; update lays out one of the two, not both.
const SidePanel COMPACT_PLAYLIST{"##compact_playlist", Side::Left,
                                 PanelStyle{margins(10, 18), rgba(18, 25, 30, 235), rgba(31, 196, 181, 45), true},
                                 96, 96, 96, false, true};
const SidePanel PLAYLIST{"##playlist", Side::Left,
                         PanelStyle{margins(16, 20), rgba(18, 25, 30, 225), rgba(31, 196, 181, 55), true},
                         96, 1e9f, 292, true, false};
const SidePanel PREFERENCES{"##preferences", Side::Right,
                            PanelStyle{Margins{18, 18, 14, 16}, rgba(24, 25, 24, 255), rgba(58, 64, 64, 255), true},
                            360, 560, 420, true, false};
const SidePanel PRESENTER_DESK{"##presenter_desk", Side::Right,
                               PanelStyle{margins(16, 18), rgba(18, 25, 30, 225), rgba(31, 196, 181, 45), true},
                               96, 1e9f, 370, true, false};

// The services are built anew for each call, and the lambda holds `app` by reference, so they must
// not be kept beyond the frame.
void update_strip_frame(App& app, const FrameContext& frame) {
    const UpdateStripServices services{site_url(app.services.env), frame.now, app.services.start_update_check,
                                       [&app](std::string_view address) { open_link(app.services, address); }};
    update_strip(app.update_receiver, app.status_text, app.newer_release, app.last_update_check, services);
}

// The wish to close is collected in a local flag and applied after preferences_panel has returned,
// so the panel is drawn to its end in the frame that closes it.
void preferences_frame(App& app, FrameContext& frame) {
    bool close = false;
    PreferencesView view = preferences_view(app, close, frame);
    preferences_panel(view);
    if (close) app.preferences.preferences_open = false;
}

}  // namespace

// Runs in every frame, so a changed preference needs no restart; style changes made elsewhere do
// not outlast the frame.
void apply_theme(bool dark_mode) {
    ImGuiStyle& style = ImGui::GetStyle();
    // Start from the ImGui defaults: the roundings and colors of the dark theme would otherwise
    // stay after a switch to the light one.
    style = ImGuiStyle();
    if (!dark_mode) {
        ImGui::StyleColorsLight(&style);
        return;
    }
    // Fills in the whole color table first; the assignments below replace single entries and would
    // be lost if they came before it.
    ImGui::StyleColorsDark(&style);
    ImVec4* c = style.Colors;
    c[ImGuiCol_PopupBg] = to_vec4(rgba(20, 20, 30, 200));
    c[ImGuiCol_FrameBg] = c[ImGuiCol_Button] = to_vec4(rgba(28, 34, 40, 190));
    c[ImGuiCol_FrameBgHovered] = c[ImGuiCol_ButtonHovered] = c[ImGuiCol_HeaderHovered] = to_vec4(rgba(47, 126, 146, 255));
    c[ImGuiCol_FrameBgActive] = c[ImGuiCol_ButtonActive] = c[ImGuiCol_HeaderActive] = to_vec4(rgba(31, 196, 181, 255));
    c[ImGuiCol_Header] = c[ImGuiCol_TextSelectedBg] = to_vec4(rgba(204, 142, 53, 255));
    style.FrameRounding = 10.0f;
    style.WindowRounding = 20.0f;
}

// One wake may have been asked for by several steps, so each call here checks for itself whether
// its work is due.
void App::wake(platform::FramePort& port, Clock::time_point now) {
    controller.save_due_session();
    wake_for_system_figures(*this, port, now);
    wake_for_thumbnail_results(*this, port, now);
}

void App::update(platform::FramePort& port, const platform::WindowInput& input) {
    const Clock::time_point now = input.now;
    FrameContext frame{port, input, now};
    qa_capture_step(*this, port, input);
    // Ahead of the input step, which may mark the session file for saving again; the flag is
    // therefore cleared a second time further down.
    close_request_step(*this, input);
    apply_theme(preferences.dark_mode);
    // The monitor list must be fresh before apply_render_width takes the target screen's width
    // from it.
    follow_display_change(*this, input);
    apply_render_width(*this);
    apply_cache_size(*this);
    poll_render_results(*this, port);
    // Before the update strip is laid out, so an answer that has just come is drawn in this same
    // frame.
    poll_update_status(*this, port);
    six_hour_recheck(*this, now);

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    PanelLayout layout(panel_memory, viewport->WorkPos, viewport->WorkSize);
    layout.side(UPDATE_STRIP, [&] { update_strip_frame(*this, frame); });

    watch_video_player(*this, port);
    // After poll_render_results, so the frame that learns the document is open also lifts the
    // black cut.
    end_loading_transition(*this);
    drop_textures_of_other_path(*this);
    // Results are taken in before new jobs are sent: a picture that has just come, or failed, is
    // then not asked for again. The watch after both sees the final number of jobs still out.
    handle_thumbnail_results(*this, port);
    send_thumbnail_jobs(*this);
    watch_thumbnail_jobs(*this, port, now);
    refresh_system_figures(*this, port, now);
    settle_pen_drag(controller, pen_drag, ImGui::IsMouseDown(ImGuiMouseButton_Left));
    const bool stepped = input_step(*this, input, now);
    // A page step's session file is written right after this frame, in a wake; not when the
    // window closes, which deleted the file for good.
    if (input.close_requested) controller.session_save_due = false;
    // A wake at `now` falls due at once, so the save runs in App::wake and does not lengthen this
    // frame.
    if (controller.session_save_due) port.request_wake_at(now);
    if (!stepped) {
        end_frame_after_player_stop(*this, port, input, now);
        return;
    }
    handle_dropped_files(*this, input.dropped_files);
    load_logo(*this, port);

    layout.side(HEADER, [&] { header_bar(*this, frame); });
    layout.side(STATUS_BAR, [&] { status_bar(*this, frame); });
    if (preferences.preferences_open) {
        layout.side(COMPACT_PLAYLIST, [&] { compact_playlist_panel(*this); });
        layout.side(PREFERENCES, [&] { preferences_frame(*this, frame); });
    } else {
        layout.side(PLAYLIST, [&] { playlist_panel(*this); });
    }
    // The desk needs an open document and gives its side of the window to the preferences.
    if (controller.loaded && !preferences.preferences_open) layout.side(PRESENTER_DESK, [&] { presenter_desk(*this, frame); });
    layout.central(PanelStyle{}, [&] { central_panel(*this, frame); });
    // A layout that has not settled gets another frame, which starts from what panel_memory kept
    // of this one.
    if (!layout.settled()) port.request_repaint();
    drive_network_feeds(*this, port, now);

    // Last of the state's users, so the audience window follows page steps, cuts and the logo of
    // this same frame.
    show_audience_window(*this, port, now);
    add_glyphs_of_shown_names(*this, port);
}

}  // namespace pralune::ui
