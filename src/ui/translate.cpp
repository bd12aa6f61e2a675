/*
 * Turns text keys into interface text in English, Portuguese or Spanish, and a language tag into
 * one of those three languages. The texts are constants in one table, so a lookup allocates
 * nothing and depends on no changing state. The numeric value of a Language is the column that
 * translate reads in the matching row. Neither function reports failure: an unknown key gives the
 * key back and an unknown tag gives English.
 */
#include "ui/translate.h"

#include <array>

namespace pralune::ui {

namespace {

// Views over string literals, which live as long as the program, so a text found here may be kept
// by the caller without a copy.
struct Entry {
    std::string_view key;
    // The column is the numeric value of Language, so this order and the enumerators have to
    // agree.
    std::array<std::string_view, 3> texts;  // English, Portuguese, Spanish
};

// Searched from the top, so of two rows with the same key the first would win; otherwise the order
// of rows has no effect. A row needs all three texts: one left out would be an empty view, with no
// fall back to English.
constexpr Entry TABLE[] = {
    {"btn_page", {"Page", "Página", "Página"}},
    {"shortcuts", {"Keyboard Shortcuts", "Atalhos de Teclado", "Atajos de Teclado"}},
    {"preferences", {"\u2699 Preferences", "\u2699 Preferências", "\u2699 Preferencias"}},
    {"setting_pen",
     {"Enable Pen (Click & Drag to draw)", "Ativar Caneta (Clique e Arraste para desenhar)",
      "Habilitar Lápiz (Haz clic y arrastra para dibujar)"}},
    {"window_title", {"Pralune", "Pralune", "Pralune"}},
    {"menu_options", {"\u2699 Options", "\u2699 Opções", "\u2699 Opciones"}},
    {"page_loading", {"Loading page...", "Carregando slide...", "Cargando página..."}},
    {"menu_load_pdf", {"\U0001F4C2 Load PDF", "\U0001F4C2 Carregar PDF", "\U0001F4C2 Cargar PDF"}},
    {"welcome_title",
     {"\U0001F4DA Welcome to Pralune!", "\U0001F4DA Bem-vindo ao Pralune!", "\U0001F4DA ¡Bienvenido a Pralune!"}},
    {"current_slide", {"Current Slide", "Slide Atual", "Diapositiva Actual"}},
    {"audience_view", {"Audience View", "Visão da Platéia", "Vista de la Audiencia"}},
    {"shortcut_next", {"Next Slide", "Próximo Slide", "Siguiente Diapositiva"}},
    {"shortcut_prev", {"Previous Slide", "Slide Anterior", "Diapositiva Anterior"}},
    {"shortcut_logo", {"Logo Screen", "Tela de Logo", "Pantalla de Logo"}},
    {"setting_tools",
     {"\U0001F3AF Presenter Tools", "\U0001F3AF Ferramentas do Apresentador", "\U0001F3AF Herramientas del Presentador"}},
    {"setting_laser",
     {"Enable Virtual Laser Pointer (Hover over slide)", "Ativar Laser Virtual (Passe o mouse no slide)",
      "Habilitar Puntero Láser (Pase el ratón sobre la diapositiva)"}},
    {"shortcut_black", {"Black Screen", "Tela Preta", "Pantalla Negra"}},
    {"shortcut_white", {"White Screen", "Tela Branca", "Pantalla Blanca"}},
    {"setting_remote", {"\U0001F310 Remote / Web", "\U0001F310 Controle Remoto", "\U0001F310 Control Remoto Web"}},
    {"setting_display", {"\U0001F5A5 Display", "\U0001F5A5 Exibição", "\U0001F5A5 Pantalla"}},
    {"welcome_subtitle",
     {"Drag & Drop your .PDF file anywhere on this window to start",
      "Arraste e Solte seu arquivo .PDF em qualquer lugar desta janela para começar",
      "Arrastra y suelta tu archivo .PDF en cualquier lugar de esta ventana para comenzar"}},
    {"setting_hardware", {"Hardware Settings", "Configurações de Hardware", "Configuraciones de Hardware"}},
    {"setting_dark_mode", {"Dark Mode Appearance", "Aparência de Modo Escuro", "Apariencia de Modo Oscuro"}},
    {"setting_mode_speed", {"High Speed", "Alta Velocidade", "Alta Velocidad"}},
    {"setting_performance", {"\U0001F39A Performance", "\U0001F39A Performance", "\U0001F39A Rendimiento"}},
    {"setting_render_mode", {"Render Mode:", "Modo de Renderização:", "Modo de Renderizado:"}},
    {"setting_disable_gpu",
     {"Force CPU Mode (Disable GPU)", "Forçar Modo CPU (Desativar GPU)", "Forzar Modo CPU (Deshabilitar GPU)"}},
    {"setting_remote_desc",
     {"Remote Controller running on port 8080", "Controle Remoto ativo na porta 8080",
      "Control remoto activo en el puerto 8080"}},
    {"setting_mode_quality", {"Maximum Quality", "Qualidade Máxima", "Máxima Calidad"}},
    {"setting_always_on_top",
     {"Always on Top (Presenter)", "Sempre no Topo (Apresentador)", "Siempre Arriba (Presentador)"}},
    {"setting_mode_balanced", {"Balanced", "Balanceado", "Equilibrado"}},
    {"setting_clear_drawings",
     {"\U0001F5D1 Clear Drawings on Current Slide", "\U0001F5D1 Limpar Desenhos no Slide Atual",
      "\U0001F5D1 Borrar Dibujos en Diapositiva"}},
    {"setting_audience_fullscreen",
     {"Audience Fullscreen Mode", "Modo Tela Cheia para Platéia", "Modo Pantalla Completa para Audiencia"}},
};

}  // namespace

std::string_view translate(Language language, std::string_view key) {
    const auto index = static_cast<std::size_t>(language);
    for (const Entry& entry : TABLE) {
        // Compares whole keys, case included. For "shortcut_next", column 1 gives "Próximo Slide";
        // a value of 3 or more falls back to column 0, which keeps the index inside the array.
        if (entry.key == key) return index < 3 ? entry.texts[index] : entry.texts[0];
    }
    // A key without a row shows on screen as itself. This view points at the caller's characters
    // and lasts only as long as they do.
    return key;
}

Language language_from_tag(const std::optional<std::string_view>& tag) {
    if (!tag || tag->size() < 2) return Language::English;
    const std::string_view head = tag->substr(0, 2);
    // Only the first two bytes count, in lower case: "pt-BR" and "pt" both give Portuguese, while
    // "PT" and "fr-FR" end up as English.
    if (head == "pt") return Language::Portuguese;
    if (head == "es") return Language::Spanish;
    return Language::English;
}

}  // namespace pralune::ui
