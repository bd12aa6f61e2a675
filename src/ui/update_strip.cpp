/*
 * Draws the strip's row with ImGui and starts update checks from it. update_strip only works out
 * the right edge and passes it on; update_strip_body tells the WrapRow the width of each item just
 * before drawing it, so the measured width has to match what is then drawn. The caller owns the
 * receiver, the status text and the check time. A click on the button sets all three together, and
 * a receiver that holds a value is what marks a check as running.
 */
#include "ui/update_strip.h"

#include <imgui.h>

#include "ui/layout.h"
#include "ui/web_links.h"
#include "ui/widgets.h"

namespace pralune::ui {

namespace {

constexpr float SEPARATOR_SPACE = 6.0f;

float text_width(std::string_view text) { return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x; }

float button_width(std::string_view text) { return text_width(text) + ImGui::GetStyle().FramePadding.x * 2; }

// A vertical line in the middle of its own space, as tall as the row.
void vertical_separator() {
    // The position is read before Dummy moves the cursor on; the line is then painted inside the
    // space Dummy reserved, 3 to the right of its start.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float height = ImGui::GetFrameHeight();
    ImGui::Dummy(ImVec2(SEPARATOR_SPACE, height));
    const float x = at.x + SEPARATOR_SPACE / 2;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(x, at.y), ImVec2(x, at.y + height), ImGui::GetColorU32(ImGuiCol_Separator),
                                        1.0f);
}

void open(const UpdateStripServices& services, std::string_view address) {
    // Calling an empty std::function would throw, so without an opener a click does nothing.
    if (services.open_link) services.open_link(address);
}

}  // namespace

std::string release_notes_text(const update::Release& release) {
    std::string text;
    for (std::size_t i = 0; i < release.notes.size(); ++i) {
        // The break goes before each note but the first: "a" and "b" give "a\nb". No notes give an
        // empty text, for which update_strip_body shows no tooltip.
        if (i > 0) text += '\n';
        text += release.notes[i];
    }
    return text;
}

void update_strip(std::optional<Receiver<update::UpdateStatus>>& update_receiver, std::string& status_text,
                  const std::optional<update::Release>& newer_release,
                  std::chrono::steady_clock::time_point& last_update_check, const UpdateStripServices& services) {
    // The content region is relative to the window, so the window's position is added to get a
    // screen coordinate.
    const float right_edge = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    update_strip_body(update_receiver, status_text, newer_release, last_update_check, services, right_edge);
}

void update_strip_body(std::optional<Receiver<update::UpdateStatus>>& update_receiver, std::string& status_text,
                       const std::optional<update::Release>& newer_release,
                       std::chrono::steady_clock::time_point& last_update_check, const UpdateStripServices& services,
                       float right_edge) {
    WrapRow row(right_edge);
    // Text items share the button's line height and baseline, on every line of the row.
    row.next(text_width(SITE_LINK_TEXT));
    ImGui::AlignTextToFramePadding();
    if (hyperlink(SITE_LINK_TEXT).clicked) open(services, services.site_url);

    row.next(SEPARATOR_SPACE);
    vertical_separator();

    row.next(text_width(status_text));
    ImGui::AlignTextToFramePadding();
    if (newer_release) {
        const Response link = hyperlink(status_text);
        const std::string notes = release_notes_text(*newer_release);
        if (!notes.empty()) tooltip_for_last_item(notes);
        if (link.clicked) open(services, downloads_url(services.site_url));
    } else {
        ImGui::TextUnformatted(status_text.c_str());
    }

    constexpr std::string_view BUTTON = "Verificar agora";
    row.next(button_width(BUTTON));
    // Taken once, before the click can fill the receiver, so BeginDisabled and the test below
    // agree within the frame.
    const bool idle = !update_receiver.has_value();
    ImGui::BeginDisabled(!idle);
    const bool clicked = ImGui::Button(BUTTON.data());
    ImGui::EndDisabled();
    if (clicked && idle && services.start_update_check) {
        update_receiver = services.start_update_check();
        last_update_check = services.now;
        status_text = CHECKING_TEXT;
    }
}

}  // namespace pralune::ui
