#pragma once
// The interface font: the first readable, valid one of Inter, Outfit, Segoe UI, Arial and
// DejaVu Sans in the system font folders, installed at the sizes of the text styles with a
// bold face for strong text. Without one the toolkit's built-in font stays.
#include <imgui.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pralune::ui {

enum class TextStyle : std::uint8_t { Small = 0, Normal = 1, Heading = 2, Monospace = 3 };

struct FontCandidate {
    std::string_view name;                      // "inter"
    std::vector<std::string_view> regular;      // file names of the regular face
    std::vector<std::string_view> bold;         // file names of the bold face
};

// Inter, Outfit, Segoe UI, Arial, then DejaVu Sans, in that order.
const std::vector<FontCandidate>& interface_font_candidates();

struct FontChoice {
    std::string name;
    std::filesystem::path path;
    std::vector<std::uint8_t> regular;
    std::vector<std::uint8_t> bold;  // empty when the family has no readable bold face
};

// True when the bytes hold a font the GUI's rasteriser can read (TrueType or OpenType).
bool is_usable_font(std::span<const std::uint8_t> bytes);

// The first candidate, in order, whose regular face is found in `folders`, reads whole and
// is a usable font; unreadable or broken files are passed over.
std::optional<FontChoice> choose_interface_font(const std::vector<FontCandidate>& candidates,
                                                const std::vector<std::filesystem::path>& folders);

// The fonts of one GUI context, per text style: regular and strong.
struct FontSet {
    std::array<ImFont*, 4> regular{};
    std::array<ImFont*, 4> strong{};
    std::shared_ptr<const FontChoice> source;  // keeps the font bytes the atlas points at
};

// Point sizes of the text styles.
float text_style_size(TextStyle style);

// Adds the fonts to the current context's atlas and makes them reachable through
// fonts_of_current_context(); the first added (normal) becomes the default font.
void install_fonts(FontSet& set, std::shared_ptr<const FontChoice> choice);

// The font set of the current GUI context, or null when none was installed.
FontSet* fonts_of_current_context();

// The font for a style, strong or not, in the current context (null: the current font).
ImFont* font_for(TextStyle style, bool strong);

}  // namespace pralune::ui
