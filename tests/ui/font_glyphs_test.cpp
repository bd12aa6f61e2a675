// Names in any script: their characters join the atlas from the interface font's own file or
// a fallback font, and what no font has is drawn as U+FFFD.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <utility>

#include "platform/whole_file.h"
#include "ui/name_glyphs.h"
#include "ui_rig.h"

namespace pralune::test {
namespace {

const std::filesystem::path DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::filesystem::path DROID = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

// Greek and Cyrillic (in Inter's file, outside the interface ranges), Japanese (in no
// interface font), Tibetan (in none of the fallbacks) and an emoji (past 16 bits).
const std::string GREEK = "Αθήνα", CYRILLIC = "Москва", JAPANESE = "東京の夜";
const std::string TIBETAN = "\xE0\xBD\x80", EMOJI = "\xF0\x9F\x98\x80";

std::optional<ui::FontChoice> interface_font() {
    return ui::choose_interface_font(ui::interface_font_candidates(), {"/usr/share/fonts"});
}

// Every font both of these say they cover, as a fallback list that tells how often it was asked.
ui::FallbackFonts two_fallbacks(int* asked) {
    return [asked] {
        ++*asked;
        return std::vector<platform::FallbackFont>{{DEJAVU, 0, {{0x20, 0xFFFF}}}, {DROID, 0, {{0x20, 0xFFFF}}}};
    };
}

std::vector<ImWchar> characters(std::string_view text) {
    std::vector<ImWchar> out;
    ImWchar buffer[64] = {};
    ImTextStrFromUtf8(buffer, 64, text.data(), text.data() + text.size());
    for (const ImWchar* c = buffer; *c; ++c) out.push_back(*c);
    return out;
}

bool fonts_ready() {
    return interface_font() && interface_font()->name == "inter" && std::filesystem::exists(DEJAVU) &&
           std::filesystem::exists(DROID);
}

TEST(NameGlyphs, GreekCyrillicAndJapaneseJoinTheAtlasAndTheRestIsTheReplacementCharacter) {
    if (!fonts_ready()) GTEST_SKIP() << "fonts-inter, fonts-dejavu-core or fonts-droid-fallback is not installed";
    HeadlessGui gui;
    ui::FontSet set;
    ui::install_fonts(set, std::make_shared<const ui::FontChoice>(*interface_font()));
    const std::string name = GREEK + " " + CYRILLIC + " " + JAPANESE + " " + TIBETAN + " " + EMOJI + ".pdf";
    const ImFont* before = ui::font_for(ui::TextStyle::Normal, false);
    EXPECT_FALSE(before->FindGlyphNoFallback(characters(JAPANESE)[0]));
    EXPECT_EQ(before->FallbackChar, '?');  // Inter has no U+FFFD

    int asked = 0;
    ASSERT_TRUE(ui::want_glyphs_for(set, name, two_fallbacks(&asked)));
    ui::build_font_atlas(set);
    for (const ui::TextStyle style : {ui::TextStyle::Small, ui::TextStyle::Normal, ui::TextStyle::Heading}) {
        for (const bool strong : {false, true}) {
            const ImFont* font = ui::font_for(style, strong);
            for (const auto& text : {GREEK, CYRILLIC, JAPANESE}) {
                for (ImWchar c : characters(text)) {
                    EXPECT_TRUE(font->FindGlyphNoFallback(c)) << std::hex << c << " style " << int(style) << strong;
                }
            }
            EXPECT_FALSE(font->FindGlyphNoFallback(characters(TIBETAN)[0]));
            EXPECT_EQ(font->FallbackChar, IM_UNICODE_CODEPOINT_INVALID);
            EXPECT_TRUE(font->FindGlyphNoFallback(IM_UNICODE_CODEPOINT_INVALID));
        }
    }
    // Greek and Cyrillic come from Inter itself; only Japanese and U+FFFD from other files.
    EXPECT_TRUE(set.own_chars.contains(characters(GREEK)[0]) && set.own_chars.contains(characters(CYRILLIC)[0]));
    ASSERT_EQ(set.merged.size(), 2u);
    EXPECT_EQ(set.merged[0].chars, (std::set<ImWchar>{IM_UNICODE_CODEPOINT_INVALID}));
    EXPECT_EQ(set.merged[1].file, DROID);
    EXPECT_TRUE(set.merged[1].chars.contains(characters(JAPANESE)[0]));

    // Looked for once: neither the same text nor its characters again, nor the fallback list.
    EXPECT_FALSE(ui::want_glyphs_for(set, name, two_fallbacks(&asked)));
    EXPECT_FALSE(ui::want_glyphs_for(set, TIBETAN + "x" + JAPANESE, two_fallbacks(&asked)));
    EXPECT_EQ(asked, 1);
    // A Latin name needs nothing.
    EXPECT_FALSE(ui::want_glyphs_for(set, "Culto de domingo – ação.pdf", two_fallbacks(&asked)));
}

// The App looks at the names it shows, asks for one atlas change between frames and a frame
// after it, and the next frame draws them with their own glyphs.
TEST(NameGlyphs, ShownPlaylistNamesChangeTheFontsBetweenFrames) {
    if (!fonts_ready()) GTEST_SKIP() << "fonts-inter, fonts-dejavu-core or fonts-droid-fallback is not installed";
    AppRig rig;
    int asked = 0;
    auto services = rig.services({"pralune"});
    services.choose_font = [] { return interface_font(); };
    services.fallback_fonts = two_fallbacks(&asked);
    rig.app = ui::create_app(std::move(services), rig.start);
    ui::App& app = *rig.app;
    rig.frame(10ms);
    EXPECT_TRUE(rig.port.font_changes.empty());
    EXPECT_EQ(asked, 0);

    ASSERT_TRUE(app.controller.add_pdf_path(rig.pdf(JAPANESE + ".pdf")));
    ASSERT_TRUE(app.controller.add_pdf_path(rig.pdf(GREEK + ".pdf")));
    rig.port.clear();
    rig.frame(20ms);
    ASSERT_EQ(rig.port.font_changes.size(), 1u);
    EXPECT_GE(rig.port.repaints_now, 1);
    for (auto& change : std::exchange(rig.port.font_changes, {})) change();
    const ImFont* strong = ui::font_for(ui::TextStyle::Normal, true);
    for (const auto& text : {GREEK, JAPANESE}) {
        for (ImWchar c : characters(text)) EXPECT_TRUE(strong->FindGlyphNoFallback(c)) << std::hex << c;
    }
    rig.frame(30ms);
    EXPECT_TRUE(rig.port.font_changes.empty());
    EXPECT_EQ(asked, 1);
}

// The card number's monospace face is DejaVu Sans Mono, bold for strong text.
TEST(NameGlyphs, MonospaceIsDejaVuSansMonoWithItsBold) {
    const auto choice = interface_font();
    if (!choice || choice->mono.empty() || choice->mono_bold.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    const auto bold = platform::read_whole_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf");
    ASSERT_TRUE(bold);
    EXPECT_EQ(choice->mono_bold, *bold);
    HeadlessGui gui;
    ui::FontSet set;
    ui::install_fonts(set, std::make_shared<const ui::FontChoice>(*choice));
    const ImFont* regular = ui::font_for(ui::TextStyle::Monospace, false);
    const ImFont* strong = ui::font_for(ui::TextStyle::Monospace, true);
    ASSERT_NE(regular, strong);
    EXPECT_EQ(std::string(strong->GetDebugName()).find("ProggyClean"), std::string::npos);
    // A monospace face: every digit as wide as the next, and bold digits wider strokes, so
    // another glyph than the regular one.
    EXPECT_EQ(strong->FindGlyph('0')->AdvanceX, strong->FindGlyph('1')->AdvanceX);
    EXPECT_NE(strong->ConfigData->FontData, regular->ConfigData->FontData);
    EXPECT_EQ(strong->ConfigData->FontDataSize, static_cast<int>(bold->size()));
}

}  // namespace
}  // namespace pralune::test
