#pragma once
// The playlist on the left of the main window: the full panel (heading, count badges,
// toolbar, one card per entry, the selected entry's buttons, the next PDF) and the narrow
// panel shown while the preferences are open.
#include <cstdint>
#include <optional>
#include <string>

#include "ui/colors.h"

namespace pralune::ui {

struct App;

void playlist_panel(App& app);
void compact_playlist_panel(App& app);

// The entry after the live one, for "Carregar proximo PDF"; none on the last entry and while
// no entry is live.
std::optional<std::uint64_t> next_playlist_entry(const App& app);

// Height of the cards' scroll area for the height left in the panel: all of it but the room
// for what follows, never below a small floor.
float playlist_cards_height(float available);

// What a card shows for entry `index`, derived from the App in every frame.
struct CardLook {
    std::string number;       // "01", "02", ... "100"
    std::string state_label;  // "AO VIVO", "SELEC." or empty
    Rgba state_colour;
    Rgba fill;
    Rgba stroke;
    std::string placeholder;  // "Sem thumb", "Carregando" or "PDF"; empty with a thumbnail
};
CardLook card_look(const App& app, std::uint64_t index);

}  // namespace pralune::ui
