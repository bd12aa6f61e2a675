/*
 * Checks start-up from the outside: how the command line and environment become the first state of
 * the app, how that state is released, which interface font is picked and what the preferences
 * begin with. The start-up tests set up an AppRig first, then call create, and compare the
 * returned app with the session file and with the counters and channel ends the rig keeps. Two of
 * them also hand over an opened document and run a frame, so the page is seen both before and
 * after the page count is known. The font tests work on real font files copied under other names
 * into a scratch folder, and skip when the system fonts they need are not installed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/font_folders.h"
#include "platform/whole_file.h"
#include "support/pdf_writer.h"
#include "ui_rig.h"

namespace pralune::test {
namespace {

// A file that can't be opened reads as an empty string, so a missing session file shows up as a
// failed comparison, not as an exception.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The number comes back as typed, zero included; turning it into a page index is left to create.
// The two long values are the largest 64-bit unsigned number, which must parse, and that number
// plus one, which must be refused instead of wrapping round to 0.
TEST(ParsePageArgument, AcceptsOnlyPlusAndDigits) {
    const struct {
        const char* text;
        std::optional<std::uint64_t> value;
    } cases[] = {
        {"3", 3}, {"+3", 3}, {"0", 0}, {"1", 1}, {"-1", std::nullopt}, {"3a", std::nullopt}, {"", std::nullopt},
        {"+", std::nullopt}, {"-", std::nullopt}, {"18446744073709551615", 18446744073709551615ull},
        {"18446744073709551616", std::nullopt}, {" 3", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::parse_page_argument(c.text), c.value) << c.text;
}

// Pages are typed from one but held from zero, so "3" becomes index 2. "0" and "1" both give index
// 0: subtracting one from zero would otherwise wrap to a huge page number. Text that does not
// parse also leaves the first page.
TEST(CreateApp, WindowOptionsSetThePageAndTheQaPath) {
    const struct {
        std::vector<std::string> tail;  // after "pralune" and "--pdf deck.pdf" where marked
        bool with_pdf;
        std::uint64_t page;
    } cases[] = {
        {{"--page", "3"}, true, 2},
        {{"--page", "+3"}, true, 2},
        {{"--page", "0"}, true, 0},
        {{"--page", "1"}, true, 0},
        {{"--page", "-1"}, true, 0},
        {{"--page", "3a"}, true, 0},
        {{"--page"}, true, 0},
        {{"--page", "x", "--page", "4"}, true, 0},  // only the first pair counts
        {{"--page", "3"}, false, 0},                 // "--page" without "--pdf" does nothing
    };
    for (const auto& c : cases) {
        AppRig rig;
        const std::string deck = rig.pdf("deck.pdf");
        std::vector<std::string> args{"pralune"};
        if (c.with_pdf) args.insert(args.end(), {"--pdf", deck});
        args.insert(args.end(), c.tail.begin(), c.tail.end());
        ui::App& app = rig.create(args);
        // No open result has been delivered yet, so this is the page taken from the arguments
        // alone, before any check against the document's length.
        EXPECT_EQ(app.controller.current_page, c.page) << ::testing::PrintToString(c.tail);
        EXPECT_EQ(app.controller.current_path.has_value(), c.with_pdf);
    }
}

TEST(CreateApp, PageBeforePdfCountsAndTheSessionRecordsIt) {
    AppRig rig;
    const std::string deck = rig.pdf("deck.pdf");
    ui::App& app = rig.create({"pralune", "--page", "3", "--pdf", deck});
    EXPECT_EQ(app.controller.current_page, 2u);
    EXPECT_EQ(app.controller.playlist, std::vector<std::string>{deck});
    // The session file holds the path, a newline and the zero-based page, with no newline at the
    // end. It is already there after create, before the document has opened.
    EXPECT_EQ(read_text(rig.session_file()), deck + "\n2");
    // Once the document is open the session file keeps the page shown.
    rig.deliver_open(5);
    rig.frame(100ms);
    EXPECT_EQ(app.controller.current_page, 2u);
    EXPECT_EQ(read_text(rig.session_file()), deck + "\n2");
}

// "7" asks for index 6, while three pages allow 0 to 2. The expected result is index 0, not the
// nearest valid page 2, and the session file has to follow the correction.
TEST(CreateApp, PageBeyondTheDocumentIsRecordedAsTheFirstPage) {
    AppRig rig;
    const std::string deck = rig.pdf("deck.pdf");
    ui::App& app = rig.create({"pralune", "--pdf", deck, "--page", "7"});
    rig.deliver_open(3);
    rig.frame(100ms);
    EXPECT_EQ(app.controller.current_page, 0u);
    EXPECT_EQ(read_text(rig.session_file()), deck + "\n0");
}

// The flag alone decides about the update check; its value decides about the path. The third case
// shows the difference: without a file name no path is set, yet the check is still skipped and the
// demonstration status shown.
TEST(CreateApp, QaCaptureSkipsTheUpdateCheck) {
    const struct {
        std::vector<std::string> args;
        bool qa_path;
        int checks;
        const char* status;
    } cases[] = {
        {{"pralune"}, false, 1, "Verificando atualizações…"},
        {{"pralune", "--qa-capture", "out.png"}, true, 0, "Demonstração local · PDF de exemplo"},
        {{"pralune", "--qa-capture"}, false, 0, "Demonstração local · PDF de exemplo"},
    };
    for (const auto& c : cases) {
        AppRig rig;
        ui::App& app = rig.create(c.args);
        EXPECT_EQ(app.qa_capture_path.has_value(), c.qa_path);
        EXPECT_EQ(rig.update_checks, c.checks);
        // A receiver exists exactly when a check was started, so an empty one means there is no
        // answer to wait for.
        EXPECT_EQ(app.update_receiver.has_value(), c.checks == 1);
        EXPECT_EQ(app.status_text, c.status);
    }
}

TEST(CreateApp, StaleSessionFileIsDeletedAndTheRenderWidthIsThePrimaryMonitors) {
    AppRig rig;
    std::filesystem::create_directories(rig.state_folder());
    rig.scratch.write("state/session_save.txt", "old\n4");
    // The primary monitor is placed second and is wider than the first, so 2560 can't come from
    // simply taking the first entry, which would give 1280.
    rig.monitors->list = {{"left", -1280, 0, 1280, 1024, false}, {"main", 0, 0, 2560, 1440, true}};
    ui::App& app = rig.create();
    EXPECT_FALSE(std::filesystem::exists(rig.session_file()));
    EXPECT_EQ(app.controller.render_width, 2560u);
    EXPECT_EQ(app.monitors.size(), 2u);

    // With no monitor listed the width falls back to 1920.
    AppRig none;
    none.monitors->list.clear();
    EXPECT_EQ(none.create().controller.render_width, 1920u);
}

// The cases fix both precedence and matching. LANGUAGE wins over LANG and its first entry counts,
// so "es:pt" is Spanish; empty variables are passed over; LC_ALL and LC_MESSAGES each win over
// LANG. Matching is case-sensitive, hence "PT-BR" ends as English, and the region is not decisive:
// es_MX and es-419 are both Spanish.
TEST(CreateApp, LanguageComesFromTheEnvironment) {
    const struct {
        std::map<std::string, std::string> env;
        ui::Language language;
    } cases[] = {
        {{{"LANG", "pt_BR.UTF-8"}}, ui::Language::Portuguese},
        {{{"LANG", "pt-BR"}}, ui::Language::Portuguese},
        {{{"LANG", "PT-BR"}}, ui::Language::English},
        {{{"LANG", "es-419"}}, ui::Language::Spanish},
        {{{"LANG", "C"}}, ui::Language::English},
        {{}, ui::Language::English},
        {{{"LANGUAGE", "es:pt"}, {"LANG", "pt_BR.UTF-8"}}, ui::Language::Spanish},
        {{{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LC_MESSAGES", "pt_PT"}, {"LANG", "es_ES"}}, ui::Language::Portuguese},
        {{{"LC_ALL", "es_MX"}, {"LANG", "pt_BR"}}, ui::Language::Spanish},
    };
    for (const auto& c : cases) {
        AppRig rig;
        // Must come before create, which is where the language is chosen.
        rig.env = c.env;
        EXPECT_EQ(rig.create().preferences.language, c.language) << ::testing::PrintToString(c.env);
    }
}

TEST(CreateApp, EveryOwningFieldIsReleasedOnceInTheRequiredOrder) {
    AppRig rig;
    ui::App& app = rig.create();
    std::vector<std::string> order;
    app.release_in_order([&](std::string_view name) { order.emplace_back(name); });
    // A new owning field shows up here and has to be given its place.
    const std::vector<std::string> expected{
        "qa_capture_path", "update_receiver", "status_text", "newer_release", "controller", "render_profile",
        "page_pictures", "logo_texture", "logo_pixels", "loaded_logo_path", "seen_pdf_path", "loading_path",
        "thumbnail_jobs", "thumbnail_results", "held_preview_path", "preview_job_path", "preview_pixels",
        "preview_texture", "thumb_textures", "thumbs_requested", "thumbs_failed", "preferences", "monitors",
        "audience_queue", "ndi_outputs", "omt_outputs", "video_error", "video_player"};
    // Whole lists are compared, so a missing, repeated or swapped name fails.
    EXPECT_EQ(order, expected);
}

// Empty means a sender is still alive with nothing queued; Disconnected means the last sender is
// gone, which is how a worker learns to stop. The callback runs after the named field has been
// released, so each channel can be probed at that exact step.
TEST(CreateApp, ReleasingTheControllerEndsTheRenderWorkerAndTheJobSenderTheThumbnailWorker) {
    AppRig rig;
    ui::App& app = rig.create();
    // Proves the callback reached the controller step; without it, a name that never came up would
    // skip those checks silently.
    bool controller_released = false;
    app.release_in_order([&](std::string_view name) {
        if (name == "update_receiver") {
            // Nothing released yet reaches the workers.
            EXPECT_EQ(rig.commands->try_recv().error(), RecvError::Empty);
        }
        if (name == "controller") {
            controller_released = true;
            EXPECT_EQ(rig.commands->try_recv().error(), RecvError::Disconnected);
            EXPECT_EQ(rig.jobs->try_recv().error(), RecvError::Empty);
        }
        if (name == "thumbnail_jobs") {
            EXPECT_EQ(rig.jobs->try_recv().error(), RecvError::Disconnected);
        }
    });
    EXPECT_TRUE(controller_released);
}

// Each test gets a new fixture, hence its own scratch folder. An empty `inter` means the package
// is absent.
class FontChoice : public ::testing::Test {
protected:
    ScratchDir fonts;
    std::vector<std::filesystem::path> inter = platform::find_font_files(
        {"/usr/share/fonts/opentype/inter"}, {"Inter-Regular.otf"});
};

TEST_F(FontChoice, ReadableFileThatIsNotAFontIsPassedOver) {
    if (inter.empty()) GTEST_SKIP() << "fonts-inter is not installed";
    // A corrupt Inter, then a real one under Outfit's name.
    fonts.write("a/Inter-Regular.ttf", "this is not a font at all, just text");
    std::filesystem::create_directories(fonts.path() / "b");
    // The copy holds Inter's data under another name, so the expected "outfit" shows that a
    // candidate is recognised by file name, not by the family name inside the font.
    std::filesystem::copy_file(inter.front(), fonts.path() / "b" / "Outfit-Regular.ttf");
    const auto choice = ui::choose_interface_font(ui::interface_font_candidates(), {fonts.path()});
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->name, "outfit");
    EXPECT_EQ(choice->path.filename(), "Outfit-Regular.ttf");
}

// Both files have the same contents, so the candidate order alone can decide between them. The
// lower-case file name has to be found too.
TEST_F(FontChoice, FirstCandidateWinsAndNoneLeavesTheBuiltInFont) {
    if (inter.empty()) GTEST_SKIP() << "fonts-inter is not installed";
    std::filesystem::create_directories(fonts.path() / "x");
    std::filesystem::copy_file(inter.front(), fonts.path() / "x" / "arial.ttf");
    std::filesystem::copy_file(inter.front(), fonts.path() / "x" / "inter-regular.otf");
    const auto choice = ui::choose_interface_font(ui::interface_font_candidates(), {fonts.path()});
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->name, "inter");
    // This folder was never created; searching it must give no choice rather than an error.
    EXPECT_FALSE(ui::choose_interface_font(ui::interface_font_candidates(), {fonts.path() / "empty"}));
}

TEST_F(FontChoice, DejaVuSansComesLastAndDrawsTheInterfaceSymbols) {
    const auto dejavu = platform::find_font_files({"/usr/share/fonts/truetype/dejavu"}, {"DejaVuSans.ttf"});
    if (inter.empty() || dejavu.empty()) GTEST_SKIP() << "fonts-inter or fonts-dejavu-core is not installed";
    std::filesystem::create_directories(fonts.path() / "x");
    std::filesystem::copy_file(dejavu.front(), fonts.path() / "x" / "DejaVuSans.ttf");
    const auto choice = ui::choose_interface_font(ui::interface_font_candidates(), {fonts.path()});
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->name, "dejavusans");

    HeadlessGui gui;
    ui::FontSet set;
    ui::install_fonts(set, std::make_shared<const ui::FontChoice>(*choice));
    // The lookup without fallback returns null for a missing glyph. The ordinary lookup would hand
    // back the replacement glyph and hide the gap.
    for (ImWchar symbol : {ImWchar(0x2026) /* … */, ImWchar(0x2197) /* ↗ */, ImWchar(0x00B7) /* · */}) {
        EXPECT_TRUE(ui::font_for(ui::TextStyle::Normal, false)->FindGlyphNoFallback(symbol)) << symbol;
    }

    // Adding a second usable font to the same folder must take the choice away from DejaVu Sans.
    std::filesystem::copy_file(inter.front(), fonts.path() / "x" / "arial.ttf");
    EXPECT_EQ(ui::choose_interface_font(ui::interface_font_candidates(), {fonts.path()})->name, "arial");
}

TEST(FontCheck, TruncatedAndForeignBytesAreNotFonts) {
    const auto inter = platform::find_font_files({"/usr/share/fonts/opentype/inter"}, {"Inter-Regular.otf"});
    if (inter.empty()) GTEST_SKIP() << "fonts-inter is not installed";
    auto bytes = platform::read_whole_file(inter.front());
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(ui::is_usable_font(*bytes));
    // The first 200 bytes keep the font's opening signature but lose most of its data, so checking
    // the signature alone would not pass this test.
    std::vector<std::uint8_t> cut(bytes->begin(), bytes->begin() + 200);
    EXPECT_FALSE(ui::is_usable_font(cut));
    const std::string png = "\x89PNG\r\n\x1a\n0000000000000000";
    EXPECT_FALSE(ui::is_usable_font(std::vector<std::uint8_t>(png.begin(), png.end())));
}

}  // namespace
}  // namespace pralune::test

namespace pralune::test {
namespace {

// The language is the one value passed in; the rest are the defaults a new user starts with.
TEST(Preferences, DefaultsAndTheKeyNamesShown) {
    const ui::Preferences p(ui::Language::Spanish);
    EXPECT_EQ(p.language, ui::Language::Spanish);
    EXPECT_EQ(p.cache_size_pages, 10u);
    EXPECT_EQ(p.omt_presenter_port, 0u);
    EXPECT_TRUE(p.custom_player_args.empty());
    EXPECT_TRUE(p.strict_fullscreen && p.laser_enabled && p.next_loads_next_pdf && p.prefer_vlc);
    EXPECT_FALSE(p.pen_enabled || p.dark_mode || p.preferences_open);
    EXPECT_EQ(platform::key_name(p.next_key), "ArrowRight");
    EXPECT_EQ(platform::key_name(p.prev_key), "ArrowLeft");
    EXPECT_EQ(platform::key_name(p.black_key), "B");
    EXPECT_EQ(platform::key_name(p.white_key), "W");
    EXPECT_EQ(platform::key_name(p.logo_key), "L");
    EXPECT_EQ(platform::key_name(platform::Key::F5), "F5");
    // Digit keys are shown as the bare digit, without the prefix of the enumerator.
    EXPECT_EQ(platform::key_name(platform::Key::Num9), "9");
    EXPECT_EQ(platform::key_name(platform::Key::F35), "F35");
    // The same mode has two texts: a longer one for the closed selector and a short one inside the
    // list.
    EXPECT_EQ(ui::closed_label(ui::NetworkOutputMode::Ndi), "NDI (Studio Level)");
    EXPECT_EQ(ui::list_label(ui::NetworkOutputMode::Ndi), "NDI");
    EXPECT_EQ(ui::closed_label(p.omt_quality), "Medium (Balanced)");
    EXPECT_EQ(ui::closed_label(p.render_mode), "Balanced");
}

}  // namespace
}  // namespace pralune::test
