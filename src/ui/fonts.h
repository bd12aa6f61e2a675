#pragma once
// The interface font: the first readable, valid one of Inter, Outfit, Segoe UI, Arial and
// DejaVu Sans in the system font folders, installed at the sizes of the text styles with a
// bold face for strong text; DejaVu Sans Mono (and its bold) for the monospace style.
// Without them the toolkit's built-in font stays.
//
// The atlas holds the characters of the interface texts; the characters of names and paths
// shown (file names in any script) are added as they appear, from the interface font's own
// file when it has them, else from the first system fallback font that does. What no font
// has shows as U+FFFD.
#include <imgui.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/font_fallback.h"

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
    std::vector<std::uint8_t> mono;       // DejaVu Sans Mono; empty: the built-in font
    std::vector<std::uint8_t> mono_bold;  // its bold; empty: `mono` for strong text too
};

// True when the bytes hold a font the GUI's rasteriser can read (TrueType or OpenType).
bool is_usable_font(std::span<const std::uint8_t> bytes);

// The first candidate, in order, whose regular face is found in `folders`, reads whole and
// is a usable font; unreadable or broken files are passed over. The monospace faces are
// looked for in the same folders.
std::optional<FontChoice> choose_interface_font(const std::vector<FontCandidate>& candidates,
                                                const std::vector<std::filesystem::path>& folders);

// A system font merged into the proportional fonts for some characters.
struct MergedFace {
    std::filesystem::path file;
    int index = 0;
    std::vector<std::uint8_t> bytes;  // the atlas points at them
    std::set<ImWchar> chars;
    std::vector<ImWchar> ranges;      // made from `chars` when the atlas is built
};

// Looks texts up without copying them.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// The fallback fonts, asked for once, when a character first needs one.
using FallbackFonts = std::function<std::vector<platform::FallbackFont>()>;

// The fonts of one GUI context, per text style: regular and strong.
struct FontSet {
    std::array<ImFont*, 4> regular{};
    std::array<ImFont*, 4> strong{};
    std::shared_ptr<const FontChoice> source;  // keeps the font bytes the atlas points at
    // Characters added to the interface font's own ranges, and the system fonts merged in.
    std::set<ImWchar> own_chars;
    std::vector<ImWchar> own_ranges;  // made when the atlas is built
    std::vector<MergedFace> merged;
    // Characters and texts already looked at, so each is looked for once.
    std::unordered_set<ImWchar> looked_up;
    std::unordered_set<std::string, TextHash, std::equal_to<>> texts_seen;
    std::optional<std::vector<platform::FallbackFont>> fallbacks;
};

// Point sizes of the text styles.
float text_style_size(TextStyle style);

// Adds the fonts to the current context's atlas and makes them reachable through
// fonts_of_current_context(); the first added (normal) becomes the default font.
void install_fonts(FontSet& set, std::shared_ptr<const FontChoice> choice);

// Looks for the characters of `text` that the normal font lacks and that no earlier call
// looked for (a text already seen is passed over at once): in the interface font's own file,
// else in the first font of `fallbacks` that has them, U+FFFD along with them. True when
// one was found: build_font_atlas, between frames, then shows them. Needs the set installed
// in the current context.
bool want_glyphs_for(FontSet& set, std::string_view text, const FallbackFonts& fallbacks);

// Builds the current context's atlas again from the set, with the characters added since.
// Not between the start and the end of a frame; the renderer must then remake its texture.
void build_font_atlas(FontSet& set);

// The font set of the current GUI context, or null when none was installed.
FontSet* fonts_of_current_context();

// The font for a style, strong or not, in the current context (null: the current font).
ImFont* font_for(TextStyle style, bool strong);

}  // namespace pralune::ui
