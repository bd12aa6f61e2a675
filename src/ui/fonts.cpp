#include "ui/fonts.h"

#include <stb_truetype.h>

#include <cstring>

#include "platform/font_folders.h"
#include "platform/whole_file.h"

namespace pralune::ui {

namespace {

constexpr std::uint64_t MAX_FONT_BYTES = 64ull << 20;

// Every character the interface texts use: Latin with accents, punctuation ("…", "·", "•"),
// arrows ("↗"), a few symbols, and the replacement character.
const ImWchar GLYPH_RANGES[] = {
    0x0020, 0x00FF, 0x0100, 0x017F, 0x2000, 0x206F, 0x2190, 0x21FF,
    0x2500, 0x25FF, 0x2600, 0x26FF, 0xFFFD, 0xFFFD, 0,
};

bool has_sfnt_header(std::span<const std::uint8_t> b) {
    if (b.size() < 12) return false;
    const std::uint32_t tag = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
    if (tag != 0x00010000 && tag != 0x4F54544F /* OTTO */ && tag != 0x74727565 /* true */) return false;
    const std::size_t tables = (std::size_t(b[4]) << 8) | b[5];
    if (tables == 0 || 12 + tables * 16 > b.size()) return false;
    // Every table must lie inside the file: the rasteriser does not check offsets itself.
    for (std::size_t i = 0; i < tables; ++i) {
        const auto* rec = b.data() + 12 + i * 16;
        auto u32 = [](const std::uint8_t* p) {
            return (std::uint64_t(p[0]) << 24) | (std::uint64_t(p[1]) << 16) | (std::uint64_t(p[2]) << 8) | p[3];
        };
        if (u32(rec + 8) + u32(rec + 12) > b.size()) return false;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> first_usable(const std::vector<std::filesystem::path>& folders,
                                                      const std::vector<std::string_view>& names,
                                                      std::filesystem::path* where) {
    for (const auto& path : platform::find_font_files(folders, names)) {
        auto bytes = platform::read_whole_file(path, MAX_FONT_BYTES);
        if (!bytes || !is_usable_font(*bytes)) continue;
        if (where) *where = path;
        return std::move(*bytes);
    }
    return std::nullopt;
}

}  // namespace

const std::vector<FontCandidate>& interface_font_candidates() {
    static const std::vector<FontCandidate> list = {
        {"inter", {"Inter-Regular.ttf", "Inter-Regular.otf"}, {"Inter-Bold.ttf", "Inter-Bold.otf"}},
        {"outfit", {"Outfit-Regular.ttf", "Outfit-Regular.otf"}, {"Outfit-Bold.ttf", "Outfit-Bold.otf"}},
        {"segoeui", {"segoeui.ttf"}, {"segoeuib.ttf"}},
        {"arial", {"arial.ttf"}, {"arialbd.ttf"}},
        // The system's default sans: the toolkit's own font has no "…" or "↗".
        {"dejavusans", {"DejaVuSans.ttf"}, {"DejaVuSans-Bold.ttf"}},
    };
    return list;
}

bool is_usable_font(std::span<const std::uint8_t> bytes) {
    if (!has_sfnt_header(bytes)) return false;
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, bytes.data(), 0)) return false;
    return stbtt_FindGlyphIndex(&info, 'A') != 0;
}

std::optional<FontChoice> choose_interface_font(const std::vector<FontCandidate>& candidates,
                                                const std::vector<std::filesystem::path>& folders) {
    for (const auto& candidate : candidates) {
        FontChoice choice;
        auto regular = first_usable(folders, candidate.regular, &choice.path);
        if (!regular) continue;
        choice.name = std::string(candidate.name);
        choice.regular = std::move(*regular);
        if (auto bold = first_usable(folders, candidate.bold, nullptr)) choice.bold = std::move(*bold);
        return choice;
    }
    return std::nullopt;
}

float text_style_size(TextStyle style) {
    switch (style) {
        case TextStyle::Small: return 12.0f;
        case TextStyle::Normal: return 14.5f;
        case TextStyle::Heading: return 19.0f;
        case TextStyle::Monospace: return 13.0f;
    }
    return 14.5f;
}

void install_fonts(FontSet& set, std::shared_ptr<const FontChoice> choice) {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    set = FontSet{};
    set.source = std::move(choice);
    auto add = [&](const std::vector<std::uint8_t>& bytes, float size) -> ImFont* {
        ImFontConfig config;
        config.FontDataOwnedByAtlas = false;  // the bytes stay with the font set
        config.OversampleH = 2;
        config.OversampleV = 1;
        return io.Fonts->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()),
                                              size, &config, GLYPH_RANGES);
    };
    auto add_default = [&](float size) {
        ImFontConfig config;
        config.SizePixels = size;
        return io.Fonts->AddFontDefault(&config);
    };
    // Normal first: the first font of the atlas is the context's default font.
    const TextStyle order[] = {TextStyle::Normal, TextStyle::Small, TextStyle::Heading};
    for (TextStyle style : order) {
        const auto i = static_cast<std::size_t>(style);
        const float size = text_style_size(style);
        if (set.source) {
            set.regular[i] = add(set.source->regular, size);
            set.strong[i] = add(set.source->bold.empty() ? set.source->regular : set.source->bold, size);
        } else {
            set.regular[i] = add_default(size);
            set.strong[i] = set.regular[i];
        }
    }
    const auto mono = static_cast<std::size_t>(TextStyle::Monospace);
    set.regular[mono] = add_default(text_style_size(TextStyle::Monospace));
    set.strong[mono] = set.regular[mono];
    io.Fonts->Build();
    io.UserData = &set;
}

FontSet* fonts_of_current_context() {
    if (!ImGui::GetCurrentContext()) return nullptr;
    return static_cast<FontSet*>(ImGui::GetIO().UserData);
}

ImFont* font_for(TextStyle style, bool strong) {
    FontSet* set = fonts_of_current_context();
    if (!set) return nullptr;
    const auto i = static_cast<std::size_t>(style);
    return strong ? set->strong[i] : set->regular[i];
}

}  // namespace pralune::ui
