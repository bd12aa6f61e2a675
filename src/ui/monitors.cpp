/*
 * Filters the shell's displays into a monitor list and lets the user choose one in a preferences
 * row. The choice is a zero-based position in that list, so it is meaningful only together with
 * the list it was made from. The row refreshes the list first when needed, then builds the closed
 * combo text and, while the box is open, its entries. The caller keeps the list, the choice and
 * the time of the last enumeration between frames.
 */
#include "ui/monitors.h"

#include <imgui.h>

#include <fmt/format.h>

namespace pralune::ui {

std::vector<MonitorInfo> monitors_from_displays(const std::vector<platform::DisplayInfo>& displays) {
    std::vector<MonitorInfo> list;
    for (const auto& d : displays) {
        // A monitor without area cannot show the audience or set a render width.
        if (d.width <= 0 || d.height <= 0) continue;
        list.push_back(d);
    }
    return list;
}

std::vector<MonitorInfo> enumerate_monitors(const platform::FramePort& port) { return monitors_from_displays(port.monitors()); }

std::uint64_t primary_render_width(const std::vector<MonitorInfo>& monitors) {
    for (const auto& m : monitors) {
        if (m.is_primary) return static_cast<std::uint64_t>(static_cast<std::int64_t>(m.width));
    }
    return 1920;
}

std::string monitor_combo_text(std::uint64_t target_screen, const std::vector<MonitorInfo>& monitors) {
    // Covers an empty list as well as a choice past its end. The stored position stays as it is,
    // so it names a monitor again once the list is long enough.
    if (target_screen >= monitors.size()) return "Nenhum monitor";
    const MonitorInfo& m = monitors[target_screen];
    return fmt::format("{}: {} ({}x{})", target_screen + 1, m.name, m.width, m.height);
}

std::string monitor_entry_text(std::size_t index, const MonitorInfo& m) {
    return fmt::format("{}: {} ({}x{}){}", index + 1, m.name, m.width, m.height, m.is_primary ? " [P]" : "");
}

bool monitor_list_due(std::chrono::steady_clock::duration since_last) {
    // The cast drops fractions, so 10.9 s counts as 10 and is not yet due; the list falls due at
    // 11 s.
    return std::chrono::duration_cast<std::chrono::seconds>(since_last).count() > 10;
}

void target_monitor_row(std::uint64_t& target_screen, std::vector<MonitorInfo>& monitors,
                        std::chrono::steady_clock::time_point& enumerated_at,
                        std::chrono::steady_clock::time_point now,
                        const std::function<std::vector<MonitorInfo>()>& enumerate, float right_edge) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Monitor da apresentacao:");
    ImGui::SameLine();
    const bool clicked = ImGui::Button("Atualizar");
    // Either cause restarts the wait. Without an `enumerate` function the list becomes empty.
    if (clicked || monitor_list_due(now - enumerated_at)) {
        monitors = enumerate ? enumerate() : std::vector<MonitorInfo>{};
        enumerated_at = now;
    }
    ImGui::SameLine();
    // The toolkit's default combo width rarely fits beside the label in a side panel.
    if (ImGui::GetCursorScreenPos().x + ImGui::CalcItemWidth() > right_edge) ImGui::NewLine();
    // Built after the refresh, so the text never describes the replaced list.
    const std::string closed = monitor_combo_text(target_screen, monitors);
    if (ImGui::BeginCombo("##target_screen_combo", closed.c_str())) {
        monitor_choice_menu(target_screen, monitors);
        ImGui::EndCombo();
    }
}

bool monitor_choice_menu(std::uint64_t& target_screen, const std::vector<MonitorInfo>& monitors) {
    bool changed = false;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const std::string text = monitor_entry_text(i, monitors[i]);
        ImGui::PushID(static_cast<int>(i));
        // Picking the entry already chosen does not count as a change.
        if (ImGui::Selectable(text.c_str(), target_screen == i) && target_screen != i) {
            target_screen = i;
            changed = true;
        }
        ImGui::PopID();
    }
    return changed;
}

}  // namespace pralune::ui
