/*
 * Checks the header bar, toolbar, status bar and hover texts in two ways. Some tests set fields of
 * an app made by AppRig and compare the chip, badge and toolbar values computed from them. Others
 * draw frames and find shapes again by window name and exact fill colour through drawn_in, so a
 * changed colour breaks those lookups as surely as a changed layout. Network feeds come from fake
 * starters, and the cache reset takes its time as an argument, so its guard is tested without
 * waiting.
 */
#include <gtest/gtest.h>

#include <array>

#include "draw_probe.h"
#include "support/fake_feed_senders.h"
#include "ui/app_steps.h"
#include "ui/header_bar.h"
#include "ui/widgets.h"
#include "ui_rig.h"

namespace pralune::test {
namespace {

// Each call builds a FeedWorld of its own, so senders from separate calls share no state. The
// starter's result is dereferenced unchecked: the fake start has to succeed here.
std::unique_ptr<NdiFeedSender> no_ndi_sender() {
    return std::move(*fake_starters(std::make_shared<FeedWorld>()).ndi("x", {}));
}

TEST(HeaderChips, StateSlideAndFileFollowTheDocument) {
    AppRig rig;
    ui::App& app = rig.create();
    auto v = ui::header_chip_values(app);
    EXPECT_EQ(v.state, "PRONTO");
    EXPECT_EQ(v.slide, "-");
    EXPECT_EQ(v.file, "Sem arquivo");
    EXPECT_FALSE(v.file_hover);

    // The path is kept because the chip shows only the file name while its hover carries the whole
    // path.
    const std::string deck = rig.pdf("Apresentação.pdf");
    app.controller.open_pdf(deck);
    v = ui::header_chip_values(app);
    EXPECT_EQ(v.state, "CARREGANDO PDF");
    EXPECT_EQ(v.slide, "-");
    EXPECT_EQ(v.file, "Apresentação.pdf");
    EXPECT_EQ(v.file_hover, deck);

    // Until the open is delivered and a frame has run, the chips stay on the loading state read
    // above. The state then turns to EM APRESENTACAO although this test never sets app.presenting.
    rig.deliver_open(12);
    rig.frame(10ms);
    v = ui::header_chip_values(app);
    EXPECT_EQ(v.state, "EM APRESENTACAO");
    EXPECT_EQ(v.slide, "1 / 12");
    // current_page counts from zero: 2 is shown as "3 / 12".
    app.controller.current_page = 2;
    EXPECT_EQ(ui::header_chip_values(app).slide, "3 / 12");
    // With no pages the slide chip falls back to "-" even though current_page is still 2.
    app.controller.page_count = 0;
    EXPECT_EQ(ui::header_chip_values(app).slide, "-");
}

TEST(NetworkBadge, TextColourAndHintPerFeedState) {
    // The Off row carries a sender and an error and must still give a plain NET OFF without a
    // hint. Where both feeds have an error, the audience's is the one hinted.
    const struct {
        ui::NetworkOutputMode mode;
        bool running;
        std::optional<std::string> audience_error, presenter_error;
        const char* text;
        std::optional<std::string> hint;
    } cases[] = {
        {ui::NetworkOutputMode::Off, true, "x", std::nullopt, "NET OFF", std::nullopt},
        // An error wins over a running sender, whichever feed it belongs to.
        {ui::NetworkOutputMode::Ndi, true, std::nullopt, "presenter broke", "NDI ERR", "presenter broke"},
        {ui::NetworkOutputMode::Omt, true, "worker ended", std::nullopt, "OMT ERR", "worker ended"},
        {ui::NetworkOutputMode::Ndi, false, std::nullopt, std::nullopt, "NDI ARMED",
         "NDI selecionado; aguardando inicializacao da saida."},
        {ui::NetworkOutputMode::Ndi, false, std::nullopt, "presenter broke", "NDI ERR", "presenter broke"},
        {ui::NetworkOutputMode::Omt, false, "audience broke", "presenter broke", "OMT ERR", "audience broke"},
        {ui::NetworkOutputMode::Omt, false, std::nullopt, std::nullopt, "OMT ARMED",
         "OMT selecionado; aguardando cliente ou inicializacao."},
        {ui::NetworkOutputMode::Omt, true, std::nullopt, std::nullopt, "OMT ON", std::nullopt},
    };
    // A new app per row keeps the senders and errors of one row out of the next.
    for (const auto& c : cases) {
        AppRig rig;
        ui::App& app = rig.create();
        app.preferences.network_output_mode = c.mode;
        auto& ndi = app.ndi_outputs;
        auto& omt = app.omt_outputs;
        // Only the outputs of the row's mode are filled; the Off row goes through the NDI branch.
        // A running feed is stood for by an audience sender alone.
        if (c.mode == ui::NetworkOutputMode::Omt) {
            if (c.running) omt.audience = fake_starters(std::make_shared<FeedWorld>()).omt({});
            omt.audience_error = c.audience_error;
            omt.presenter_error = c.presenter_error;
        } else {
            if (c.running) ndi.audience = no_ndi_sender();
            ndi.audience_error = c.audience_error;
            ndi.presenter_error = c.presenter_error;
        }
        const ui::NetworkBadge badge = ui::network_status_badge(app);
        EXPECT_EQ(badge.text, c.text);
        EXPECT_EQ(badge.hint, c.hint) << c.text;
    }
}

TEST(Toolbar, EnableRulesAndTheCacheResetGuard) {
    AppRig rig;
    ui::App& app = rig.create();
    const auto t0 = rig.start;
    auto state = ui::toolbar_state(app, t0);
    EXPECT_FALSE(state.cache_reset_enabled);
    EXPECT_FALSE(state.close_enabled);
    EXPECT_EQ(state.present_text, "Apresentar F5");

    ASSERT_TRUE(app.controller.add_pdf_path(rig.pdf("a.pdf")));
    state = ui::toolbar_state(app, t0);
    EXPECT_TRUE(state.cache_reset_enabled);  // a playlist is enough
    EXPECT_FALSE(state.close_enabled);
    app.presenting = true;
    EXPECT_EQ(ui::toolbar_state(app, t0).present_text, "Parar F5");

    // The playlist still has its entry, so from here only the time since the last reset decides.
    app.last_cache_reset = t0;
    EXPECT_FALSE(ui::toolbar_state(app, t0 + 749ms).cache_reset_enabled);
    EXPECT_TRUE(ui::toolbar_state(app, t0 + 750ms).cache_reset_enabled);
    // The limit belongs to the allowed side: 750 ms exactly passes, one nanosecond less does not.
    // With no earlier reset there is nothing to wait for.
    EXPECT_FALSE(ui::cache_reset_allowed(t0, t0 + 749'999'999ns));
    EXPECT_TRUE(ui::cache_reset_allowed(t0, t0 + 750'000'000ns));
    EXPECT_TRUE(ui::cache_reset_allowed(std::nullopt, t0));
}

TEST(Toolbar, ButtonFillsItsCellWhateverTheText) {
    HeadlessGui gui;
    ImGui::NewFrame();
    ImGui::Begin("probe");
    for (const char* text : {"Opcoes", "a caption far wider than the one hundred and twenty eight points of a cell"}) {
        ui::toolbar_button(text, ui::rgba(59, 65, 69, 255));
        // GetItemRectSize speaks of the last item submitted, so nothing may be drawn between the
        // button and these checks.
        EXPECT_EQ(ImGui::GetItemRectSize().x, 128.0f) << text;
        EXPECT_EQ(ImGui::GetItemRectSize().y, 30.0f) << text;
    }
    ImGui::End();
    ImGui::Render();
}

// How far the top edge of a filled shape starts right of its left edge: its corner radius.
float corner_inset(const char* window, ui::Rgba fill) {
    // Returns -1 when the fill was not drawn. Callers expect at least 0 within 0.5, so a missing
    // shape cannot pass for a square corner. Otherwise the shape is searched again in a strip 0.01
    // high at its top, where a rounded shape begins further right than its full width does.
    const auto area = drawn_in(window, fill);
    if (!area) return -1;
    const auto top_row = drawn_in(window, fill, DrawnArea{area->min, ImVec2(area->max.x, area->min.y + 0.01f)});
    return top_row->min.x - area->min.x;
}

TEST(Buttons, CornersFollowTheTheme) {
    HeadlessGui gui;
    const ui::Rgba fill = ui::rgba(83, 62, 66, 255);
    // Dark rounds by 10, so the inset expected is 9.5. Light keeps the toolkit's default rounding,
    // and the clamp below stops a radius under half a point from asking for a negative inset.
    for (const auto& [dark, radius] : {std::pair{true, 10.0f}, std::pair{false, ImGuiStyle().FrameRounding}}) {
        ui::apply_theme(dark);
        ImGui::NewFrame();
        ImGui::Begin("button_probe");
        ui::toolbar_button("Opcoes", fill);
        ImGui::End();
        // The second button needs its own window: both have the same fill, and a search by colour
        // in one window would take them together.
        ImGui::Begin("framed_probe");
        ui::framed_button("Fechar PDF", fill, ImVec2(112, 30), true);
        ImGui::End();
        ImGui::Render();
        // The fill's inner vertices lie half a point inside the outline.
        EXPECT_NEAR(corner_inset("button_probe", fill), std::max(0.0f, radius - 0.5f), 0.5f) << dark;
        EXPECT_NEAR(corner_inset("framed_probe", fill), std::max(0.0f, radius - 0.5f), 0.5f) << dark;
    }
}

TEST(HeaderLook, TealStrokesAreLaidOverTheirFill) {
    // The brand box's stroke over its fill shows as egui would draw it: a bright teal line.
    const ui::Rgba brand = ui::over(ui::rgba(31, 196, 181, 95), ui::rgba(18, 27, 32, 255));
    // The upper colour counts as already multiplied by its alpha, so only the lower one is scaled:
    // red is 31 + 18 * 160/255 = 42, green 196 + 27 * 160/255 = 213, blue 181 + 32 * 160/255 =
    // 201. An opaque upper colour, as in the next case, comes out unchanged.
    EXPECT_EQ((std::array{brand.r, brand.g, brand.b, brand.a}), (std::array<std::uint8_t, 4>{42, 213, 201, 255}));
    const ui::Rgba plain = ui::over(ui::rgba(45, 58, 63, 255), ui::rgba(18, 27, 32, 255));
    EXPECT_EQ((std::array{plain.r, plain.g, plain.b}), (std::array<std::uint8_t, 3>{45, 58, 63}));

    AppRig rig;
    rig.create();
    rig.frame(10ms);
    EXPECT_TRUE(drawn_in("##header", brand));
    EXPECT_TRUE(drawn_in("##header", ui::over(ui::rgba(31, 196, 181, 75), ui::rgba(14, 20, 24, 235))));  // separator
    // The stroke must reach the draw list already blended; its translucent colour appearing there
    // would mean it was left to the renderer to blend.
    EXPECT_FALSE(drawn_in("##header", ui::rgba(31, 196, 181, 95)));
}

TEST(HeaderLook, BrandNameAndVersionBadgeShareOneCentreLine) {
    AppRig rig;
    rig.create();
    // How far below the top of its line the name's glyphs begin, drawn alone at a known place.
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 400));
    ImGui::Begin("glyph_probe");
    ImGui::SetCursorScreenPos(ImVec2(100, 100));
    ui::label("Pralune", ui::TextStyle::Normal, ui::BADGE_TEXT, true);
    const float name_height = ui::text_size("Pralune", ui::TextStyle::Normal, true).y;
    ImGui::End();
    ImGui::Render();
    const auto probe = drawn_in("glyph_probe", ui::BADGE_TEXT);
    ASSERT_TRUE(probe);
    // The label was placed at y = 100, so what is left is the gap between the top of the line and
    // the top of its glyphs.
    const float glyph_offset = probe->min.y - 100;

    rig.frame(10ms);
    const auto box = drawn_in("##header", ui::rgba(18, 27, 32, 255));
    const auto badge = drawn_in("##header", ui::rgba(20, 86, 92, 255));
    ASSERT_TRUE(box && badge);
    // The search ends at the badge's left edge, so text of the same colour in the badge is not
    // taken for part of the name.
    const auto name = drawn_in("##header", ui::BADGE_TEXT, DrawnArea{box->min, ImVec2(badge->min.x, box->max.y)});
    ASSERT_TRUE(name);
    // Goes from the glyphs back to the top of the line, then down half its height. With glyphs
    // found at 23, an offset of 3 and a height of 16, the centre is 23 - 3 + 8 = 28.
    const float name_centre = name->min.y - glyph_offset + name_height / 2;
    EXPECT_NEAR(name_centre, badge->centre_y(), 1.0f);
    EXPECT_NEAR(badge->centre_y(), box->centre_y(), 1.0f);
}

TEST(HeaderLook, ChipsStandOnTheirMarginsInTheStatusGroup) {
    AppRig rig;
    rig.create();
    // The chip's column as the toolkit lays it out: it puts each line on a whole pixel, so
    // the column is not the sum of the text heights (12 + 4 + 14.5) but what it takes here.
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::Begin("text_probe");
    ImGui::SetCursorScreenPos(ImVec2(100, 100));
    ImGui::BeginGroup();
    ui::label("Estado", ui::TextStyle::Small, true);
    ui::label("PRONTO", ui::TextStyle::Normal, true);
    ImGui::EndGroup();
    // After EndGroup the last item is the whole group, so this is the height of both lines with
    // the spacing between them.
    const float content = ImGui::GetItemRectSize().y;
    ImGui::End();
    ImGui::Render();
    rig.frame(10ms);
    const auto group = drawn_in("##header", ui::rgba(12, 18, 22, 255));
    const auto chips = drawn_in("##header", ui::rgba(20, 28, 33, 255));
    ASSERT_TRUE(group && chips);
    // Both fills are drawn inside their edges by the same amount, so that inset cancels out in
    // these two margins.
    EXPECT_NEAR(chips->min.y - group->min.y, 8.0f, 0.5f);
    EXPECT_NEAR(group->max.y - chips->max.y, 8.0f, 0.5f);
    // Caption and value between the chip's margins of 7 (fills are drawn 0.5 inside their edges).
    EXPECT_NEAR(chips->max.y - chips->min.y + 1.0f, 7 + content + 7, 0.5f);
}

TEST(CacheReset, ReopensTheLiveEntryElseTheSelectionAndForgetsThumbnails) {
    AppRig rig;
    ui::App& app = rig.create();
    const std::string a = rig.pdf("a.pdf"), b = rig.pdf("b.pdf");
    ASSERT_TRUE(app.controller.add_pdf_path(a));
    ASSERT_TRUE(app.controller.add_pdf_path(b));
    app.thumbs_failed.insert(a);
    app.presenting = true;
    // Without a live entry the reset has to fall back on the selection, index 1, which is b.
    app.controller.current_index.reset();
    app.selected_entry = 1;
    ui::cache_reset(app, rig.start + 1s);
    EXPECT_EQ(app.controller.current_path, b);
    EXPECT_EQ(app.selected_entry, 1u);
    EXPECT_TRUE(app.thumbs_failed.empty());
    EXPECT_FALSE(app.presenting);
    EXPECT_EQ(app.last_cache_reset, rig.start + 1s);

    // A second click inside 0.75 s does nothing.
    const auto generation = app.controller.generation;
    // The guard runs from the accepted reset at 1 s, so only 700 ms have passed. An unchanged
    // generation shows that no reload was started.
    ui::cache_reset(app, rig.start + 1s + 700ms);
    EXPECT_EQ(app.controller.generation, generation);

    // The reloaded document has its slide videos back.
    app.controller.slide_videos[0] = SlideVideo{"/v/clip.mp4", true};
    ui::cache_reset(app, rig.start + 2s);
    EXPECT_EQ(app.controller.current_path, b);
    ASSERT_EQ(app.controller.slide_videos.size(), 1u);
    EXPECT_EQ(app.controller.slide_videos[0].path, "/v/clip.mp4");

    // Neither a live entry nor a selection inside the list: only the selection goes.
    app.controller.close_document();
    // The playlist holds two entries, so 9 points past its end. The reset must drop it without
    // opening anything.
    app.selected_entry = 9;
    ui::cache_reset(app, rig.start + 3s);
    EXPECT_FALSE(app.controller.current_path);
    EXPECT_FALSE(app.selected_entry);
}

TEST(StatusBar, FiguresAndTallyChips) {
    AppRig rig;
    ui::App& app = rig.create();
    app.render_profile.mode_label = "CPU Optimized";
    app.render_profile.cpu_percent = 12.345f;
    // 3,758,096,384 / 1,048,576 is 3584 and 8,589,934,592 / 1,048,576 is 8192. Further down,
    // 1,048,575 bytes, one short of a megabyte, show as 0: the figure is cut, not rounded.
    app.render_profile.ram_used = 3'758'096'384ull;
    app.render_profile.ram_total = 8'589'934'592ull;
    app.render_profile.gpu_backend = "Gl";
    app.render_profile.gpu_name = "llvmpipe";
    auto texts = [&] {
        std::vector<std::string> out;
        for (const auto& b : ui::status_badges(app)) out.push_back(b.text);
        return out;
    };
    EXPECT_EQ(texts(), (std::vector<std::string>{"MODE CPU Optimized", "CPU 12.3%", "RAM 3584 / 8192 MB", "GPU Gl",
                                                 "NET OFF"}));
    EXPECT_EQ(ui::status_badges(app)[3].hover, "llvmpipe");
    app.render_profile.ram_used = 1'048'575;
    EXPECT_EQ(ui::status_badges(app)[2].text, "RAM 0 / 8192 MB");

    // Both senders and tallies are set while the mode is still Off, so the count of five shows
    // that the mode alone holds the tally chips back.
    app.ndi_outputs.audience = no_ndi_sender();
    app.ndi_outputs.presenter = no_ndi_sender();
    // The audience has both flags set and shows ON AIR: program wins over preview. The presenter
    // has only the second and shows a preview.
    app.ndi_outputs.audience_tally = {true, true};
    app.ndi_outputs.presenter_tally = {false, true};
    app.preferences.send_presenter_view = true;
    EXPECT_EQ(texts().size(), 5u);  // tally only in NDI mode
    app.preferences.network_output_mode = ui::NetworkOutputMode::Ndi;
    auto badges = ui::status_badges(app);
    ASSERT_EQ(badges.size(), 7u);
    EXPECT_EQ(badges[5].text, "ON AIR");
    EXPECT_EQ(badges[5].hover, "NDI tally: audience output is on program.");
    EXPECT_EQ(badges[6].text, "PRESENTER PREVIEW");
    EXPECT_EQ(badges[6].hover, "NDI tally: presenter output is on preview.");
    // The presenter's sender and tally are still there; turning its view off is enough to remove
    // its chip.
    app.preferences.send_presenter_view = false;
    EXPECT_EQ(ui::status_badges(app).size(), 6u);
    // A feed in error or without its sender shows no tally chip.
    app.preferences.send_presenter_view = true;
    app.ndi_outputs.presenter_error = "NDI: lock corrompido";
    EXPECT_EQ(texts().back(), "ON AIR");
    // With the presenter already in error, this takes away the last tally chip, so the network
    // badge is the last one again.
    app.ndi_outputs.audience.reset();
    app.ndi_outputs.audience_error = "NDI: timeout ao iniciar sender";
    EXPECT_EQ(texts().back(), "NDI ERR");
    EXPECT_EQ(ui::footer_text(), "by Ostrevo | v3.2.0 (build 1236)");
}

TEST(HoverTexts, EmptyTextShowsNoTooltipOnOwnedBadgesAndChips) {
    EXPECT_FALSE(ui::owned_hover_shows(std::nullopt));
    EXPECT_FALSE(ui::owned_hover_shows(std::string()));
    EXPECT_TRUE(ui::owned_hover_shows(std::string("x")));
    // The two kinds differ on empty text: a borrowed one still shows its tooltip, an owned one
    // does not. Both show nothing when there is no text at all.
    EXPECT_TRUE(ui::borrowed_hover_shows(std::string_view()));
    EXPECT_FALSE(ui::borrowed_hover_shows(std::nullopt));
}

// A feed's load error lists every path it tried: its hover text must wrap inside the
// window, not run off the right edge, even from a badge at the far right.
TEST(HoverTexts, LongTextStaysInsideTheWindow) {
    HeadlessGui gui;
    ImGuiIO& io = ImGui::GetIO();
    std::string error = "OMT:";
    for (int i = 0; i < 40; ++i) error += " /work/build/libvmx.so: cannot open shared object file;";
    const ImVec2 badge_at(io.DisplaySize.x - 120, io.DisplaySize.y - 30);
    // The pointer rests just inside the badge, near the bottom right corner, where a tooltip has
    // the least room to its right and below.
    io.MousePos = ImVec2(badge_at.x + 10, badge_at.y + 8);
    const ImGuiWindow* tip = nullptr;
    // Several frames are needed because the toolkit works out hovering and automatic window sizes
    // from what earlier frames laid out.
    for (int f = 0; f < 4; ++f) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(badge_at.x - 8, badge_at.y - 8));
        ImGui::Begin("##bar", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize);
        ui::badge_with_tooltip("OMT ERR", ui::rgba(200, 60, 60, 255), error);
        ImGui::End();
        ImGui::Render();
        // The toolkit names its tooltip windows itself; this is the first one. The pointer is
        // fetched anew each frame, as the window does not exist before the tooltip first shows.
        tip = ImGui::FindWindowByName("##Tooltip_00");
    }
    // A window outlives the frame that drew it, so Active is needed to show that the tooltip was
    // still up in the last frame.
    ASSERT_TRUE(tip && tip->Active);
    EXPECT_GT(tip->Size.y, 4 * ImGui::GetFontSize()) << "the text wraps onto several lines";
    EXPECT_GE(tip->Pos.x, 0.0f);
    EXPECT_LE(tip->Pos.x + tip->Size.x, io.DisplaySize.x);
}

}  // namespace
}  // namespace pralune::test
