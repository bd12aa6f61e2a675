/*
 * Finds, checks and installs the fonts, then widens the atlas as new characters appear in the
 * texts. File bytes pass through the header checks into a FontChoice, which install_fonts puts
 * into a FontSet before building the atlas. Later, want_glyphs_for only notes characters in that
 * set; they become visible when build_font_atlas turns them into ranges and rasterises again. The
 * atlas points at bytes and ranges held by the set, and the context keeps the set's address, so
 * the set must stay where it is while the atlas is in use.
 */
#include "ui/fonts.h"

#include <imgui_internal.h>
#include <stb_truetype.h>

#include <cstring>

#include "platform/font_folders.h"
#include "platform/whole_file.h"

namespace pralune::ui {

namespace {

// 64 MiB, that is 67,108,864 bytes, handed to each font read as its limit. A size in this range
// also fits the int that the font calls take.
constexpr std::uint64_t MAX_FONT_BYTES = 64ull << 20;

// Every character the interface texts use: Latin with accents, punctuation ("…", "·", "•"),
// arrows ("↗"), a few symbols, and the replacement character.
const ImWchar GLYPH_RANGES[] = {
    0x0020, 0x00FF, 0x0100, 0x017F, 0x2000, 0x206F, 0x2190, 0x21FF,
    0x2500, 0x25FF, 0x2600, 0x26FF, 0xFFFD, 0xFFFD, 0,
};

// Reads four bytes, highest first, as font files store them; the caller must have checked that
// they exist. The 64-bit result lets callers add or multiply such values without wrapping.
std::uint64_t u32(const std::uint8_t* p) {
    return (std::uint64_t(p[0]) << 24) | (std::uint64_t(p[1]) << 16) | (std::uint64_t(p[2]) << 8) | p[3];
}

// Where face `index` starts: 0 in a single font, its entry in a collection ("ttcf").
std::optional<std::size_t> face_offset(std::span<const std::uint8_t> b, int index) {
    // The twelve bytes cover a collection's tag, version and face count, all read below.
    if (b.size() < 12 || index < 0) return std::nullopt;
    if (u32(b.data()) != 0x74746366 /* ttcf */) return index == 0 ? std::optional<std::size_t>(0) : std::nullopt;
    const std::uint64_t faces = u32(b.data() + 8);
    // The offset table needs four bytes per face: three faces need 12 + 12 = 24 bytes. The offset
    // read from it is not checked here; has_sfnt_header does that.
    if (std::uint64_t(index) >= faces || 12 + faces * 4 > b.size()) return std::nullopt;
    return static_cast<std::size_t>(u32(b.data() + 12 + std::size_t(index) * 4));
}

bool has_sfnt_header(std::span<const std::uint8_t> b, std::size_t at) {
    // Comparing `at` first keeps the unsigned subtraction from wrapping.
    if (at > b.size() || b.size() - at < 12) return false;
    const std::uint8_t* head = b.data() + at;
    const std::uint64_t tag = u32(head);
    if (tag != 0x00010000 && tag != 0x4F54544F /* OTTO */ && tag != 0x74727565 /* true */) return false;
    const std::size_t tables = (std::size_t(head[4]) << 8) | head[5];
    // Each table record takes 16 bytes after the 12-byte header, so ten tables need 172 bytes from
    // `at`.
    if (tables == 0 || at + 12 + tables * 16 > b.size()) return false;
    // Every table must lie inside the file: the rasteriser does not check offsets itself.
    for (std::size_t i = 0; i < tables; ++i) {
        const auto* rec = head + 12 + i * 16;
        // Offset and length sit at bytes 8 and 12 of the record. Offsets count from the start of
        // the file even inside a collection, hence the comparison with the whole size and not with
        // what follows `at`.
        if (u32(rec + 8) + u32(rec + 12) > b.size()) return false;
    }
    return true;
}

// Face `index` when the rasteriser can read it.
std::optional<stbtt_fontinfo> readable_face(std::span<const std::uint8_t> bytes, int index) {
    const auto at = face_offset(bytes, index);
    if (!at || !has_sfnt_header(bytes, *at)) return std::nullopt;
    stbtt_fontinfo info;
    // The info keeps a pointer into `bytes`, so it is of use only as long as they live.
    if (!stbtt_InitFont(&info, bytes.data(), static_cast<int>(*at))) return std::nullopt;
    return info;
}

// Glyph 0 is the font's "missing" glyph, so a zero index means the character is absent. The
// headers are checked again on each call.
bool face_has(std::span<const std::uint8_t> bytes, int index, unsigned c) {
    auto info = readable_face(bytes, index);
    return info && stbtt_FindGlyphIndex(&*info, static_cast<int>(c)) != 0;
}

std::optional<std::vector<std::uint8_t>> first_usable(const std::vector<std::filesystem::path>& folders,
                                                      const std::vector<std::string_view>& names,
                                                      std::filesystem::path* where) {
    // Files that fail to read or lack a usable face are skipped, and `where` is written only on
    // success.
    for (const auto& path : platform::find_font_files(folders, names)) {
        auto bytes = platform::read_whole_file(path, MAX_FONT_BYTES);
        if (!bytes || !is_usable_font(*bytes)) continue;
        if (where) *where = path;
        return std::move(*bytes);
    }
    return std::nullopt;
}

// Folds the sorted characters into inclusive pairs: {65, 66, 67, 70} becomes 65, 67, 70, 70. The
// closing 0 is left to the caller, so several sets can be appended in a row.
void append_ranges(std::vector<ImWchar>& ranges, const std::set<ImWchar>& chars) {
    for (auto it = chars.begin(); it != chars.end();) {
        const ImWchar first = *it;
        ImWchar last = first;
        while (++it != chars.end() && *it == last + 1) last = *it;
        ranges.push_back(first);
        ranges.push_back(last);
    }
}

// The merged face of a fallback font, read when first wanted; null when it cannot be read
// or is no font the rasteriser takes.
MergedFace* merged_face(FontSet& set, const platform::FallbackFont& font) {
    // The same file may appear once per face index. The pointer returned leads into `merged` and
    // holds only until the next face is added.
    for (MergedFace& face : set.merged) {
        if (face.file == font.file && face.index == font.index) return face.bytes.empty() ? nullptr : &face;
    }
    MergedFace face{font.file, font.index, {}, {}, {}};
    // A file that cannot be used is remembered without bytes, so it is read only once.
    if (auto bytes = platform::read_whole_file(font.file, MAX_FONT_BYTES); bytes && readable_face(*bytes, font.index)) {
        face.bytes = std::move(*bytes);
    }
    set.merged.push_back(std::move(face));
    return set.merged.back().bytes.empty() ? nullptr : &set.merged.back();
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

// Asking for 'A' in face 0 also turns away well-formed fonts without Latin letters, such as pure
// symbol fonts.
bool is_usable_font(std::span<const std::uint8_t> bytes) { return face_has(bytes, 0, 'A'); }

std::optional<FontChoice> choose_interface_font(const std::vector<FontCandidate>& candidates,
                                                const std::vector<std::filesystem::path>& folders) {
    for (const auto& candidate : candidates) {
        FontChoice choice;
        auto regular = first_usable(folders, candidate.regular, &choice.path);
        // Only the regular face decides whether a family is taken. The other three stay empty when
        // not found, and build_font_atlas then substitutes for them.
        if (!regular) continue;
        choice.name = std::string(candidate.name);
        choice.regular = std::move(*regular);
        if (auto bold = first_usable(folders, candidate.bold, nullptr)) choice.bold = std::move(*bold);
        if (auto mono = first_usable(folders, {"DejaVuSansMono.ttf"}, nullptr)) choice.mono = std::move(*mono);
        if (auto bold = first_usable(folders, {"DejaVuSansMono-Bold.ttf"}, nullptr)) choice.mono_bold = std::move(*bold);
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
    // Reached only by a value outside the enumeration, which gets the normal size.
    return 14.5f;
}

// Starts from an empty set, so characters, merged faces and seen texts of an earlier installation
// are forgotten. A null choice leads to the built-in font.
void install_fonts(FontSet& set, std::shared_ptr<const FontChoice> choice) {
    set = FontSet{};
    set.source = std::move(choice);
    build_font_atlas(set);
}

void build_font_atlas(FontSet& set) {
    ImGuiIO& io = ImGui::GetIO();
    // Clearing destroys the ImFont objects, so the pointers kept in the set are reset with them.
    io.Fonts->Clear();
    set.regular = {};
    set.strong = {};
    // The ranges must outlive the build; they are made anew only here.
    set.own_ranges.assign(std::begin(GLYPH_RANGES), std::end(GLYPH_RANGES) - 1);
    append_ranges(set.own_ranges, set.own_chars);
    set.own_ranges.push_back(0);
    for (MergedFace& face : set.merged) {
        face.ranges.clear();
        append_ranges(face.ranges, face.chars);
        face.ranges.push_back(0);
    }
    auto add = [&](const std::vector<std::uint8_t>& bytes, float size, const ImWchar* ranges, int index = 0,
                   bool merge = false) -> ImFont* {
        ImFontConfig config;
        config.FontDataOwnedByAtlas = false;  // the bytes stay with the font set
        config.OversampleH = 2;
        config.OversampleV = 1;
        config.FontNo = index;
        config.MergeMode = merge;
        return io.Fonts->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()),
                                              size, &config, ranges);
    };
    auto add_default = [&](float size) {
        ImFontConfig config;
        config.SizePixels = size;
        return io.Fonts->AddFontDefault(&config);
    };
    // Another font's characters go into the font added last.
    auto merge_faces = [&](float size) {
        for (const MergedFace& face : set.merged) {
            // A face gets characters only after its bytes were found readable, so this test also
            // leaves out the files remembered as unusable.
            if (!face.chars.empty()) add(face.bytes, size, face.ranges.data(), face.index, true);
        }
    };
    // Normal first: the first font of the atlas is the context's default font.
    const TextStyle order[] = {TextStyle::Normal, TextStyle::Small, TextStyle::Heading};
    for (TextStyle style : order) {
        const auto i = static_cast<std::size_t>(style);
        const float size = text_style_size(style);
        if (set.source) {
            set.regular[i] = add(set.source->regular, size, set.own_ranges.data());
            merge_faces(size);
            // Without a bold face the regular bytes are added a second time. Merging reaches only
            // the font added last, so the faces are merged again after it.
            set.strong[i] = add(set.source->bold.empty() ? set.source->regular : set.source->bold, size,
                                set.own_ranges.data());
            merge_faces(size);
        } else {
            set.regular[i] = add_default(size);
            merge_faces(size);
            set.strong[i] = set.regular[i];
        }
    }
    const auto mono = static_cast<std::size_t>(TextStyle::Monospace);
    const float mono_size = text_style_size(TextStyle::Monospace);
    if (set.source && !set.source->mono.empty()) {
        // The monospace fonts take the fixed ranges alone; characters noted by want_glyphs_for do
        // not reach them.
        set.regular[mono] = add(set.source->mono, mono_size, GLYPH_RANGES);
        set.strong[mono] = set.source->mono_bold.empty() ? set.regular[mono]
                                                         : add(set.source->mono_bold, mono_size, GLYPH_RANGES);
    } else {
        set.regular[mono] = add_default(mono_size);
        set.strong[mono] = set.regular[mono];
    }
    io.Fonts->Build();
    // Stores the set's address for fonts_of_current_context.
    io.UserData = &set;
}

bool want_glyphs_for(FontSet& set, std::string_view text, const FallbackFonts& fallbacks) {
    const ImFont* normal = set.regular[static_cast<std::size_t>(TextStyle::Normal)];
    // Before the first build nothing is marked as seen, so the same text is still examined later.
    if (!normal || set.texts_seen.contains(text)) return false;
    set.texts_seen.emplace(text);
    std::vector<ImWchar> missing;
    bool found = false;
    for (const char* at = text.data(); at < text.data() + text.size();) {
        unsigned int c = 0;
        const int length = ImTextCharFromUtf8(&c, at, text.data() + text.size());
        // Steps at least one byte, so the loop ends even if the decoder consumes nothing.
        at += std::max(length, 1);
        // The toolkit holds 16-bit characters; it draws others as U+FFFD.
        const auto wanted = static_cast<ImWchar>(c == 0 || c > IM_UNICODE_CODEPOINT_MAX ? IM_UNICODE_CODEPOINT_INVALID : c);
        // Characters already in the atlas are not recorded. For others the insertion fails on a
        // repeat, so a character that no font has is not searched for again.
        if (normal->FindGlyphNoFallback(wanted) || !set.looked_up.insert(wanted).second) continue;
        if (set.source && face_has(set.source->regular, 0, wanted)) {
            set.own_chars.insert(wanted);
            found = true;
        } else {
            missing.push_back(wanted);
        }
    }
    if (missing.empty()) return found;
    // The stand-in for what no font has.
    const ImWchar replacement = IM_UNICODE_CODEPOINT_INVALID;
    if (!normal->FindGlyphNoFallback(replacement) && set.looked_up.insert(replacement).second) {
        missing.push_back(replacement);
    }
    // The optional tells "not asked yet" from "asked, and none", so an empty answer is kept too.
    if (!set.fallbacks) set.fallbacks = fallbacks ? fallbacks() : std::vector<platform::FallbackFont>{};
    for (const ImWchar c : missing) {
        for (const platform::FallbackFont& font : *set.fallbacks) {
            if (!font.covers(c)) continue;
            MergedFace* face = merged_face(set, font);
            // What the list says a font covers is checked against the file itself; if the glyph is
            // absent, the next font gets its turn.
            if (!face || !face_has(face->bytes, face->index, c)) continue;
            face->chars.insert(c);
            found = true;
            break;
        }
    }
    return found;
}

FontSet* fonts_of_current_context() {
    if (!ImGui::GetCurrentContext()) return nullptr;
    // The cast is unchecked, so UserData must hold nothing but the address stored by
    // build_font_atlas.
    return static_cast<FontSet*>(ImGui::GetIO().UserData);
}

ImFont* font_for(TextStyle style, bool strong) {
    FontSet* set = fonts_of_current_context();
    if (!set) return nullptr;
    // The style's numeric value is the index into both arrays, so a new style needs a larger array
    // as well.
    const auto i = static_cast<std::size_t>(style);
    return strong ? set->strong[i] : set->regular[i];
}

}  // namespace pralune::ui
