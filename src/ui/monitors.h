#pragma once
// The display monitors: the audience window's place and size, the render width, and the
// screen number handed to a video player. Monitors are referred to by their list position.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform_window/display_list.h"
#include "platform_window/window_shell.h"

namespace pralune::ui {

// One display monitor: name, whole rectangle in virtual-desktop pixels, primary flag.
using MonitorInfo = platform::DisplayInfo;

// The displays as monitors, in the reported order; displays without a positive width and
// height are left out.
std::vector<MonitorInfo> monitors_from_displays(const std::vector<platform::DisplayInfo>& displays);

// The window shell's monitor list (possibly empty), as the X server has it now. Never fails.
std::vector<MonitorInfo> enumerate_monitors(const platform::FramePort& port);

// Width of the first primary monitor, else 1920.
std::uint64_t primary_render_width(const std::vector<MonitorInfo>& monitors);

// "{n}: {name} ({w}x{h})" for the chosen index, "Nenhum monitor" past the list.
std::string monitor_combo_text(std::uint64_t target_screen, const std::vector<MonitorInfo>& monitors);
// "{n}: {name} ({w}x{h})" and " [P]" for the primary monitor.
std::string monitor_entry_text(std::size_t index, const MonitorInfo& monitor);

// More than 10 whole seconds since the last enumeration.
bool monitor_list_due(std::chrono::steady_clock::duration since_last);

// The preferences row "Monitor da apresentacao:" with "Atualizar" and the combo box
// "target_screen_combo"; re-enumerates through `enumerate` on the button or when the list
// is due. The combo box moves to the next line when it would pass `right_edge`.
void target_monitor_row(std::uint64_t& target_screen, std::vector<MonitorInfo>& monitors,
                        std::chrono::steady_clock::time_point& enumerated_at,
                        std::chrono::steady_clock::time_point now,
                        const std::function<std::vector<MonitorInfo>()>& enumerate, float right_edge);
// The entries of the open combo box; true when the index changed.
bool monitor_choice_menu(std::uint64_t& target_screen, const std::vector<MonitorInfo>& monitors);

}  // namespace pralune::ui
