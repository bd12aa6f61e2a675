/*
 * Draws the playlist side panel, full or compact, with ImGui and turns its clicks into the
 * operations of playlist_ops. Everything is rebuilt each frame from App: card_look derives a
 * card's colours and labels, playlist_card draws it and reports a double click, and playlist_cards
 * loads the entry afterwards. Buttons act as soon as they are drawn, so the parts further down the
 * panel see the changed playlist and selection. That makes the drawing order matter, and code
 * holding an index must stop using it after an action.
 */
#include "ui/playlist_panel.h"

#include <imgui.h>

#include <algorithm>
#include <fmt/format.h>
#include <optional>

#include "ui/app.h"
#include "ui/playlist_ops.h"
#include "ui/slide_view.h"
#include "ui/widgets.h"

namespace pralune::ui {

namespace {

constexpr Rgba NAME = rgba(230, 239, 237, 255);
constexpr Rgba COUNT_FILL = rgba(42, 51, 57, 255);
constexpr Rgba SLIDE_FILL = rgba(31, 119, 130, 255);
constexpr Rgba QUIET_STROKE = rgba(48, 58, 64, 255);

constexpr float CARD_MARGIN = 9;
// Room kept below the cards for the row buttons and the next PDF; the list keeps at least
// MIN_CARDS_HEIGHT of it only where that leaves the room free.
constexpr float BELOW_CARDS = 136;
constexpr float MIN_CARDS_HEIGHT = 120;

// The content region is relative to the window, so the window position is added to get the screen
// x at which a WrapRow wraps.
float content_right() { return ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x; }

// Width of a plain button of the toolkit for `text`.
float plain_button_width(const char* text) {
    // Must match what ImGui::Button draws, text plus padding on both sides, because rows wrap and
    // buttons are centred by this width before the button exists.
    return ImGui::CalcTextSize(text).x + ImGui::GetStyle().FramePadding.x * 2;
}

// The toolkit's button, in light text: the panel's fill stays dark in the light theme too.
bool plain_button(const char* text, bool enabled = true) {
    push_colour(ImGuiCol_Text, LIGHT);
    // Called with false as well, so that EndDisabled below always has its partner.
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::Button(text);
    ImGui::EndDisabled();
    ImGui::PopStyleColor();
    return clicked && enabled;
}

void playlist_header_badges(App& app) {
    const Controller& c = app.controller;
    // Each item's width is given to row.next before the item is drawn, so the row can decide where
    // the item goes.
    WrapRow row(content_right());
    const std::string count = fmt::format("{} PDFS", c.playlist.size());
    row.next(badge_width(count));
    badge_with_tooltip(count, COUNT_FILL);
    if (c.loaded) {
        // Pages count from 0 inside and from 1 on screen.
        const std::string slide = fmt::format("SLIDE {}", c.current_page + 1);
        row.next(badge_width(slide));
        badge_with_tooltip(slide, SLIDE_FILL);
    }
}

void playlist_toolbar(App& app) {
    const ImVec2 min_size(0, 28);
    WrapRow row(content_right());
    row.next(framed_button_size("+ Adicionar", min_size).x);
    if (framed_button("+ Adicionar", rgba(31, 119, 130, 255), min_size).clicked) pick_pdfs_and_add(app);
    row.next(framed_button_size("Limpar", min_size).x);
    // Clears at once; playlist_panel tests for an empty list only after this toolbar, so the hint
    // appears in the same frame.
    if (framed_button("Limpar", rgba(73, 55, 58, 255), min_size).clicked) clear_playlist_and_unload(app);
}

void empty_playlist_hint() {
    // The 28 is the box's margin of 14 on the left and right, so that the framed box fills the
    // available width.
    const float inner = std::max(0.0f, ImGui::GetContentRegionAvail().x - 28);
    FramedBox box(BoxStyle{margins(14, 14), 7.0f, rgba(22, 30, 35, 255), QUIET_STROKE, inner});
    label("Nenhum PDF na fila", TextStyle::Normal, LIGHT, true);
    wrapped_label("Arraste arquivos para ca ou use Adicionar.", TextStyle::Small, MUTED, false, inner);
    box.end();
}

// Puts the number on the left and the state label against the right edge, centred on the number's
// height.
void playlist_card_state(const CardLook& look, float width) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    label(look.number, TextStyle::Monospace, TEAL, true);
    if (look.state_label.empty()) return;
    // Read straight after the number is drawn, while it is still ImGui's last item.
    const float line_h = ImGui::GetItemRectSize().y;
    const ImVec2 size = text_size(look.state_label, TextStyle::Small, true);
    ImGui::SameLine();
    // The larger x wins: in a narrow card the label follows the number instead of overlapping it.
    // With width 150 and a label 40 wide it starts 110 from the left.
    ImGui::SetCursorScreenPos(ImVec2(std::max(ImGui::GetCursorScreenPos().x, start.x + width - size.x),
                                     start.y + std::max(0.0f, (line_h - size.y) / 2)));
    label(look.state_label, TextStyle::Small, look.state_colour, true);
}

// Draws the thumbnail, or a box with the placeholder text, in a cell of the same size either way,
// so a card keeps its height when its thumbnail arrives. A width of 150 gives a cell of 150 x 84.
void playlist_card_picture(const App& app, const std::string& path, const CardLook& look, float width) {
    const float w = std::clamp(width, 112.0f, 190.0f);
    const ImVec2 cell(w, 0.56f * w);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    if (auto found = app.thumb_textures.find(path); found != app.thumb_textures.end()) {
        const platform::TextureHandle& t = found->second;
        const ImVec2 size = fit_size(static_cast<float>(t->width()), static_cast<float>(t->height()), cell);
        centre_in(start, cell, size);
        // A picture fitted to nothing is skipped; the cell below still takes its space.
        if (size.x > 0 && size.y > 0) ImGui::Image(t->gui_id(), size);
    } else {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImVec2 end(start.x + cell.x, start.y + cell.y);
        const Rgba fill = rgba(12, 17, 20, 255);
        dl->AddRectFilled(start, end, to_u32(fill), 5.0f);
        // Half a pixel inward puts the one-pixel line on pixel centres, so it stays crisp.
        dl->AddRect(ImVec2(start.x + 0.5f, start.y + 0.5f), ImVec2(end.x - 0.5f, end.y - 0.5f),
                    to_u32(over(rgba(45, 58, 63, 255), fill)), 5.0f, 0, 1.0f);
        centre_in(start, cell, text_size(look.placeholder, TextStyle::Small));
        label(look.placeholder, TextStyle::Small, MUTED);
    }
    // The drawing above moved the cursor by varying amounts; going back and reserving the full
    // cell makes the layout depend on the cell alone.
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(cell);
}

// One card; true when it was double-clicked in this frame.
bool playlist_card(App& app, std::uint64_t index, float width) {
    const std::string path = app.controller.playlist[index];
    const CardLook look = card_look(app, index);
    const float inner = std::max(0.0f, width - 2 * CARD_MARGIN);
    // Every card names its button "card"; the index on the ID stack keeps those IDs distinct.
    ImGui::PushID(static_cast<int>(index));
    FramedBox frame(BoxStyle{margins(CARD_MARGIN, CARD_MARGIN), 6.0f, look.fill, look.stroke, inner});
    playlist_card_state(look, inner);
    space(6);
    playlist_card_picture(app, path, look, inner);
    space(6);
    wrapped_label(display_file_name(path), TextStyle::Normal, NAME, true, inner);
    frame.end();
    // The whole frame senses clicks.
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ImGui::SetCursorScreenPos(min);
    // Laid over the finished card, as the frame's size is known only now. ImGui asserts on an
    // invisible button of zero size, hence the minimum of 1.
    ImGui::InvisibleButton("card", ImVec2(std::max(1.0f, max.x - min.x), std::max(1.0f, max.y - min.y)));
    tooltip_for_last_item("Duplo clique para carregar");
    // The first click of a double click already selects the card; the load is left to the caller
    // through the return value.
    if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) app.selected_entry = index;
    const bool double_clicked = ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    ImGui::PopID();
    space(6);
    return double_clicked;
}

void playlist_cards(App& app) {
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const float height = playlist_cards_height(avail.y);
    std::optional<std::uint64_t> to_load;
    if (ImGui::BeginChild("playlist_cards", ImVec2(avail.x, std::max(1.0f, height)))) {
        const float width = ImGui::GetContentRegionAvail().x;
        for (std::uint64_t i = 0; i < app.controller.playlist.size(); ++i) {
            // Only remembered here: loading changes the live entry, and waiting until the list is
            // drawn gives all its cards the same state.
            if (playlist_card(app, i, width)) to_load = i;
        }
    }
    // ImGui requires EndChild even when BeginChild returned false.
    ImGui::EndChild();
    if (to_load) load_playlist_entry(app, *to_load);
}

// Draws the buttons for the selected entry s and performs at most one action per frame, because an
// action can leave s pointing at another entry or past the end.
void playlist_row_buttons(App& app, std::uint64_t s) {
    WrapRow row(content_right());
    const std::uint64_t length = app.controller.playlist.size();

    // Tests the file each frame, so the button follows a file that disappears or comes back.
    const bool loadable = can_load_playlist_entry(app, s);
    row.next(plain_button_width("Carregar"));
    const bool load = plain_button("Carregar", loadable);
    // Shown on the disabled button too: it says why it cannot load.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        ImGui::SetTooltip("%s", loadable ? "Carregar este PDF" : "Arquivo nao encontrado no disco");
    }
    if (load) {
        load_playlist_entry(app, s);
        return;
    }

    // Upward and downward moves are disabled at the ends of the list; with three entries, entry 2
    // has 3 < 3 false and cannot go down.
    const struct {
        const char* text;
        bool enabled;
        const char* hover;
        void (*act)(App&, std::uint64_t);
    } buttons[] = {
        {"Subir", s > 0, "Mover para cima", move_playlist_entry_up},
        {"Descer", s + 1 < length, "Mover para baixo", move_playlist_entry_down},
        {"Remover", true, "Remover da playlist", remove_playlist_entry},
    };
    for (const auto& b : buttons) {
        row.next(plain_button_width(b.text));
        const bool clicked = plain_button(b.text, b.enabled);
        tooltip_for_last_item(b.hover);
        if (clicked) {
            b.act(app, s);
            return;  // the row was for the entry as it stood
        }
    }
}

// Evaluated after the row buttons, so a move or removal in this frame is already reflected in the
// name shown.
void next_pdf_shortcut(App& app) {
    const std::optional<std::uint64_t> next = next_playlist_entry(app);
    if (!next) return;
    space(10);
    wrapped_label(fmt::format("Proximo: {}", display_file_name(app.controller.playlist[*next])), TextStyle::Normal, LIGHT);
    if (plain_button("Carregar proximo PDF")) load_playlist_entry(app, *next);
}

}  // namespace

// Counts from the live entry, not the selected one. Nothing is returned when no entry is live or
// the live one is last.
std::optional<std::uint64_t> next_playlist_entry(const App& app) {
    const Controller& c = app.controller;
    if (!c.current_index || *c.current_index + 1 >= c.playlist.size()) return std::nullopt;
    return *c.current_index + 1;
}

float playlist_cards_height(float available) {
    // 400 available leaves 264 for the cards; 200 would leave 64, so the minimum of 120 applies;
    // 80 is below the minimum and is used whole, so the list never exceeds its space.
    return std::min(std::max(available - BELOW_CARDS, MIN_CARDS_HEIGHT), available);
}

// Live takes precedence over selected: an entry that is both gets the live label, fill and stroke.
// The number counts from 1 with at least two digits, so index 0 shows 01.
CardLook card_look(const App& app, std::uint64_t index) {
    const Controller& c = app.controller;
    const bool live = c.current_index == index;
    const bool selected = app.selected_entry == index;
    CardLook look;
    look.number = fmt::format("{:02}", index + 1);
    look.state_label = live ? "AO VIVO" : selected ? "SELEC." : "";
    look.state_colour = live ? AMBER : MUTED;
    look.fill = live ? rgba(25, 89, 84, 255) : selected ? COUNT_FILL : rgba(23, 30, 35, 255);
    look.stroke = live ? TEAL : QUIET_STROKE;
    if (index < c.playlist.size()) {
        const std::string& path = c.playlist[index];
        if (!app.thumb_textures.contains(path)) {
            // Failure is tested first, so a path in both sets reads as failed and not as still
            // loading. With a texture present the placeholder stays empty and goes unused.
            look.placeholder = app.thumbs_failed.contains(path)      ? "Sem thumb"
                               : app.thumbs_requested.contains(path) ? "Carregando"
                                                                     : "PDF";
        }
    }
    return look;
}

void playlist_panel(App& app) {
    space(10);
    label("Playlist", TextStyle::Heading, LIGHT, true);
    wrapped_label("Arraste PDFs ou monte a fila do culto/evento.", TextStyle::Small, MUTED);
    space(8);
    playlist_header_badges(app);
    space(8);
    playlist_toolbar(app);
    ImGui::Separator();
    if (app.controller.playlist.empty()) {
        empty_playlist_hint();
    } else {
        playlist_cards(app);
    }
    space(10);
    ImGui::Separator();
    // Read after the cards are drawn, so a click on a card moves the buttons to that entry in the
    // same frame.
    if (app.selected_entry) playlist_row_buttons(app, *app.selected_entry);
    next_pdf_shortcut(app);
}

void compact_playlist_panel(App& app) {
    // Kept from the start, because each item is centred by an absolute position measured from this
    // edge.
    const float left = ImGui::GetCursorScreenPos().x;
    const float width = ImGui::GetContentRegionAvail().x;
    centred_label("Fila", TextStyle::Normal, LIGHT, left, width, true);
    space(8);
    const std::string count = fmt::format("{}", app.controller.playlist.size());
    // Half the spare width goes on the left: a 30 wide badge in 80 shifts by 25. The floor of 0
    // keeps a badge wider than the panel at the left edge.
    ImGui::SetCursorScreenPos(ImVec2(left + std::max(0.0f, (width - badge_width(count)) / 2), ImGui::GetCursorScreenPos().y));
    badge_with_tooltip(count, COUNT_FILL, "PDFs na playlist");
    space(10);
    auto centred_button = [&](const char* text) {
        ImGui::SetCursorScreenPos(
            ImVec2(left + std::max(0.0f, (width - plain_button_width(text)) / 2), ImGui::GetCursorScreenPos().y));
        return plain_button(text);
    };
    if (centred_button("+ PDF")) pick_pdfs_and_add(app);
    // The button exists only while a path is open, and closing keeps the playlist.
    if (app.controller.current_path && centred_button("Fechar")) unload_presentation(app);
}

}  // namespace pralune::ui
