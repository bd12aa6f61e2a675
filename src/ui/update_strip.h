#pragma once
// The update strip, one line at the top of the main window: a link to the maker's site,
// the update check's state (a link to the downloads while a newer release is known) and
// the button that starts a new check.
//
// UI thread only; the check runs on its own thread and its result is read by App::update.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/channel.h"
#include "update/update_status.h"

namespace pralune::ui {

// What the strip reaches beyond its four fields.
struct UpdateStripServices {
    std::string site_url;  // the maker's site; not shown as text
    std::chrono::steady_clock::time_point now;
    std::function<Receiver<update::UpdateStatus>()> start_update_check;
    std::function<void(std::string_view address)> open_link;
};

// The strip's row, wrapping when the window is too narrow.
void update_strip(std::optional<Receiver<update::UpdateStatus>>& update_receiver, std::string& status_text,
                  const std::optional<update::Release>& newer_release,
                  std::chrono::steady_clock::time_point& last_update_check, const UpdateStripServices& services);
// The row's items: site link, separator, status, "Verificar agora" (the last item drawn).
void update_strip_body(std::optional<Receiver<update::UpdateStatus>>& update_receiver, std::string& status_text,
                       const std::optional<update::Release>& newer_release,
                       std::chrono::steady_clock::time_point& last_update_check, const UpdateStripServices& services,
                       float right_edge);

// The release's notes joined with line breaks, none after the last.
std::string release_notes_text(const update::Release& release);

inline constexpr std::string_view SITE_LINK_TEXT = "Site, downloads e tutoriais ↗";
inline constexpr std::string_view CHECKING_TEXT = "Verificando atualizações…";

}  // namespace pralune::ui
