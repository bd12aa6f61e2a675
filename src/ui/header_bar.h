#pragma once
// The header (brand, toolbar, status chips), the status bar (figures, network badge,
// tally, footer) and the rules behind what they show.
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "controller/render_profile.h"
#include "ui/colors.h"
#include "ui/frame_context.h"

namespace pralune::ui {

struct App;

struct NetworkBadge {
    std::string text;
    Rgba colour;
    std::optional<std::string> hint;
};

NetworkBadge network_status_badge(const App& app);

struct HeaderChipValues {
    std::string state;                 // "EM APRESENTACAO", "CARREGANDO PDF" or "PRONTO"
    std::string slide;                 // "3 / 12" or "-"
    std::string file;                  // display name, or "Sem arquivo"
    std::optional<std::string> file_hover;  // the whole current path
};
HeaderChipValues header_chip_values(const App& app);

struct ToolbarState {
    std::string present_text;  // "Apresentar F5" or "Parar F5"
    Rgba present_fill;
    bool cache_reset_enabled = false;
    bool close_enabled = false;
};
ToolbarState toolbar_state(const App& app, std::chrono::steady_clock::time_point now);

// No reset yet, or the last one at least 0.75 s ago.
bool cache_reset_allowed(const std::optional<std::chrono::steady_clock::time_point>& last,
                         std::chrono::steady_clock::time_point now);
// "Limpar cache": unloads, forgets every thumbnail and reopens the live (else selected) entry.
void cache_reset(App& app, std::chrono::steady_clock::time_point now);

struct StatusBadge {
    std::string text;
    Rgba fill;
    std::optional<std::string> hover;
};
// The CPU and memory figures as the status bar shows them: "CPU 12.3%", "RAM 3584 / 8192 MB".
std::array<std::string, 2> system_figure_texts(const RenderProfile& profile);
// The status bar's row, left to right: figures, network badge, tally chips.
std::vector<StatusBadge> status_badges(const App& app);
std::string footer_text();

void header_bar(App& app, FrameContext& frame);
void status_bar(App& app, FrameContext& frame);

}  // namespace pralune::ui
