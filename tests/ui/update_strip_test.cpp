// The update strip drawn in a window of its own, driven by the pointer; and the whole App
// with a real update check over the fake curl.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <sstream>

#include "platform/log.h"
#include "support/scratch_dir.h"
#include "ui/update_strip.h"
#include "ui/web_links.h"
#include "ui_rig.h"
#include "update/update_fetch.h"

namespace pralune::test {
namespace {

// Only the notes vary between tests; the version is fixed text and is not compared with the
// program's own here.
update::Release release_with_notes(std::vector<std::string> notes) {
    update::Release r;
    r.schema = 1;
    r.version = "v3.3.0 (build 1300)";
    r.notes = std::move(notes);
    return r;
}

// Holds the state that the strip is given by reference, so a test can set it before a frame and
// read the strip's changes after it. The GUI context comes first because each frame needs it.
struct StripRig {
    HeadlessGui gui;
    std::optional<Receiver<update::UpdateStatus>> receiver;
    std::vector<Sender<update::UpdateStatus>> senders;
    std::string status = "Você está usando a versão atual.";
    std::optional<update::Release> newer;
    UiClock::time_point last{};
    UiClock::time_point now = UiClock::now();
    int checks = 0;
    std::vector<std::string> opened;
    float width = 1268;
    // Known only after a frame has been drawn, so a test draws one with the pointer outside before
    // it asks for button_centre().
    ImVec2 button_min, button_max;

    void frame(ImVec2 mouse, bool down = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        // Position and size are forced on every frame, so a change of `width` takes effect at the
        // next one and the computed click points stay valid.
        ImGui::SetNextWindowSize(ImVec2(width, 120));
        ImGui::Begin("strip", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        // Built anew each frame, so the strip sees the current value of `now`.
        ui::UpdateStripServices services{"https://site.example", now,
                                         [this] {
                                             ++checks;
                                             auto [tx, rx] = make_channel<update::UpdateStatus>();
                                             senders.push_back(std::move(tx));
                                             return std::move(rx);
                                         },
                                         [this](std::string_view address) { opened.emplace_back(address); }};
        ui::update_strip(receiver, status, newer, last, services);
        // ImGui reports the rectangle of the last item submitted, so this relies on the strip
        // drawing its button last, and it must run before End().
        button_min = ImGui::GetItemRectMin();
        button_max = ImGui::GetItemRectMax();
        ImGui::End();
        ImGui::Render();
    }
    // ImGui buttons act when the mouse is released over them. The first frame lets the pointer
    // settle over the item, the second presses, and the third releases.
    void click(ImVec2 at) {
        frame(at);
        frame(at, true);
        frame(at);
    }
    ImVec2 button_centre() const { return ImVec2((button_min.x + button_max.x) / 2, (button_min.y + button_max.y) / 2); }
    // The first line's text items, in the default font: site link, separator, status.
    ImVec2 site_link_centre() const {
        // Half the text's width past the window padding; the height is the middle of a line as
        // tall as a framed button, not of the bare text.
        const ImGuiStyle& s = ImGui::GetStyle();
        return ImVec2(s.WindowPadding.x + ImGui::CalcTextSize(ui::SITE_LINK_TEXT.data()).x / 2,
                      s.WindowPadding.y + ImGui::GetFrameHeight() / 2);
    }
    ImVec2 status_centre() const {
        const ImGuiStyle& s = ImGui::GetStyle();
        // Passes over the link, two item gaps and 6 more for the separator between them. The
        // result only has to fall inside the status text, so it follows the current `status` and
        // must be asked for again once that changes.
        const float start = s.WindowPadding.x + ImGui::CalcTextSize(ui::SITE_LINK_TEXT.data()).x + s.ItemSpacing.x * 2 + 6;
        return ImVec2(start + ImGui::CalcTextSize(status.c_str()).x / 2, s.WindowPadding.y + ImGui::GetFrameHeight() / 2);
    }
    const ImGuiWindow* tooltip() const {
        // ImGui keeps a window after its first use, so finding it by name proves nothing; Active
        // tells whether the latest frame submitted it.
        const ImGuiWindow* w = ImGui::FindWindowByName("##Tooltip_00");
        return w && w->Active ? w : nullptr;
    }
};

// The state is shared with the strip by reference, so the running check shows as a held receiver,
// and the time of the click as `last`.
TEST(UpdateStrip, TwoQuickClicksStartOneCheck) {
    StripRig rig;
    rig.frame(ImVec2(-10, -10));
    const ImVec2 at = rig.button_centre();
    rig.click(at);
    EXPECT_EQ(rig.checks, 1);
    EXPECT_TRUE(rig.receiver.has_value());
    EXPECT_EQ(rig.status, "Verificando atualizações…");
    EXPECT_EQ(rig.last, rig.now);
    // The button is disabled while the check runs: the second click starts nothing.
    rig.now += 1s;
    rig.click(at);
    EXPECT_EQ(rig.checks, 1);
    // The clock moved on by 1s before the second click, so `last` being one second behind shows
    // that the ignored click did not touch it.
    EXPECT_EQ(rig.last, rig.now - 1s);
    // Once the result is in (the receiver dropped), the button works again.
    rig.receiver.reset();
    rig.click(rig.button_centre());
    EXPECT_EQ(rig.checks, 2);
}

// The same spot on the status text is plain text at first and a link as soon as `newer` holds a
// release, whatever the text then says.
TEST(UpdateStrip, LinksOpenTheSiteAndWhileANewerReleaseIsKnownItsDownloads) {
    StripRig rig;
    rig.frame(ImVec2(-10, -10));
    rig.click(rig.status_centre());
    EXPECT_TRUE(rig.opened.empty()) << "a plain status is no link";
    rig.click(rig.site_link_centre());
    ASSERT_EQ(rig.opened, std::vector<std::string>{"https://site.example"});

    // A later failed check changes the text; the link and its notes stay.
    rig.newer = release_with_notes({"Primeira nota", "Segunda nota"});
    rig.status = "Sem conexão com o servidor de atualizações. Tente novamente mais tarde.";
    // Two frames, because ImGui measures a new auto-sized window in its first frame and gives it
    // its size in the next.
    rig.frame(rig.status_centre());
    rig.frame(rig.status_centre());
    const ImGuiWindow* tip = rig.tooltip();
    ASSERT_TRUE(tip) << "the notes show as hover text";
    // Two notes make two lines, so with padding the tooltip must be taller than two font heights;
    // a single joined line would be shorter.
    EXPECT_GT(tip->Size.y, 2 * ImGui::GetFontSize());
    rig.click(rig.status_centre());
    // The first click's site address is still at the front of the list, so only the last entry is
    // compared.
    EXPECT_EQ(rig.opened.back(), "https://site.example/#downloads");

    // No notes: no hover text.
    rig.newer = release_with_notes({});
    rig.frame(rig.status_centre());
    rig.frame(rig.status_centre());
    EXPECT_FALSE(rig.tooltip());
}

// An empty note keeps its place: "a", "" and "c" give two line breaks in a row, not one.
TEST(UpdateStrip, NotesJoinWithLineBreaks) {
    EXPECT_EQ(ui::release_notes_text(release_with_notes({})), "");
    EXPECT_EQ(ui::release_notes_text(release_with_notes({"a"})), "a");
    EXPECT_EQ(ui::release_notes_text(release_with_notes({"a", "", "c"})), "a\n\nc");
}

// The button's top must drop by at least about one frame height, with a pixel allowed for
// rounding, and its right edge must stay inside the 360 wide window.
TEST(UpdateStrip, NarrowWindowWrapsTheButtonOntoASecondLine) {
    StripRig rig;
    rig.frame(ImVec2(-10, -10));
    const float one_line = rig.button_min.y;
    rig.width = 360;
    rig.frame(ImVec2(-10, -10));
    EXPECT_GT(rig.button_min.y, one_line + ImGui::GetFrameHeight() - 1);
    EXPECT_LE(rig.button_max.x, rig.width);
}

TEST(WebLinks, SettingsAndTheHostShown) {
    std::map<std::string, std::string> env;
    // Captures the map by reference, so the values set further down are seen by the same reader.
    platform::EnvReader reader = [&](const char* name) -> std::optional<std::string> {
        auto found = env.find(name);
        if (found == env.end()) return std::nullopt;
        return found->second;
    };
    EXPECT_EQ(ui::site_url(reader), "https://www.ostrevo.com");
    EXPECT_EQ(ui::ndi_url(reader), "https://ndi.video");
    env["BRISQUEL_SITE_URL"] = "https://example.test/pralune";
    env["BRISQUEL_NDI_URL"] = "";
    EXPECT_EQ(ui::site_url(reader), "https://example.test/pralune");
    // The fragment is put after a slash, also when the site address has a path of its own.
    EXPECT_EQ(ui::downloads_url(ui::site_url(reader)), "https://example.test/pralune/#downloads");
    // An empty value names no site: the default stands, so the link opens something.
    EXPECT_EQ(ui::ndi_url(reader), "https://ndi.video");
    env["BRISQUEL_SITE_URL"] = "";
    env["BRISQUEL_NDI_URL"] = "https://ndi.example";
    EXPECT_EQ(ui::site_url(reader), "https://www.ostrevo.com");
    EXPECT_EQ(ui::ndi_url(reader), "https://ndi.example");
    EXPECT_EQ(ui::link_host_name("https://ndi.video"), "ndi.video");
    EXPECT_EQ(ui::link_host_name("https://www.ndi.tv:8443/x?y#z"), "www.ndi.tv");
    EXPECT_EQ(ui::link_host_name("ndi.video/path"), "ndi.video");
}

// The opener decides what is refused; ui::open_link passes on both addresses and turns the
// opener's error into a log line.
TEST(WebLinks, RefusedAddressLogsOneErrorAndOpensNothing) {
    platform::LogCapture log;
    ui::AppServices services;
    int opens = 0;
    services.open_link = [&](std::string_view address) -> std::expected<void, std::string> {
        ++opens;
        if (!address.starts_with("https://")) return std::unexpected("not a secure web address: \"" + std::string(address) + "\"");
        return {};
    };
    ui::open_link(services, "http://www.ostrevo.com");
    ui::open_link(services, "https://www.ostrevo.com");
    // Counts calls, not successes: the refused address reached the opener as well. Exactly one log
    // line then shows that the accepted one logged nothing.
    EXPECT_EQ(opens, 2);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[error] [pralune::ui] Link not opened: not a secure web address: \"http://www.ostrevo.com\"");
}

// The App with the real update check over the fake curl: the three outcomes reach the strip.
TEST(UpdateStrip, FakeCurlFeedsReachTheStatus) {
    // Its version must be above that of the program under test, and the one in the second feed
    // must not be, or the expected outcomes swap.
    const std::string newer_feed =
        R"json({"schema":1,"product":"brisquel","channel":"stable","platform":"linux-x64","version":"v9.0.0 (build 9000)",)json"
        R"json("notes":["Nova tela","Correções"]})json";
    const std::string same_feed =
        R"json({"schema":1,"product":"brisquel","channel":"stable","platform":"linux-x64","version":"v3.2.0 (build 1236)",)json"
        R"json("notes":[]})json";
    // The third case has no body and makes the fake end with 7, curl's exit code for a failed
    // connection.
    const struct {
        std::optional<std::string> body;
        std::string exit_code;
        std::string status;
        bool newer;
    } cases[] = {
        {same_feed, "0", "Você está usando a versão atual.", false},
        {newer_feed, "0", "Nova versão: v9.0.0 (build 9000)", true},
        {std::nullopt, "7", std::string(update::TEXT_NO_CONNECTION), false},
    };
    for (const auto& c : cases) {
        AppRig rig;
        ScratchDir feeds;
        update::UpdateFetchOptions options;
        options.curl_path = std::string(PRALUNE_TEST_PROGRAMS) + "/fake_curl";
        options.host = "127.0.0.1";
        options.extra_env = {"FAKE_CURL_EXIT=" + c.exit_code};
        if (c.body) options.extra_env.push_back("FAKE_CURL_BODY=" + feeds.write("feed.json", *c.body).string());
        // The callback is replaced before create_app because the App starts a check while it is
        // created: the status already says so before the first frame. The options are copied into
        // the callback.
        auto services = rig.services({"pralune"});
        services.start_update_check = [options] { return update::start_update_check(options); };
        rig.app = ui::create_app(std::move(services), rig.start);
        ui::App& app = *rig.app;
        EXPECT_EQ(app.status_text, "Verificando atualizações…");
        // The check is a real process, so the wait is bounded in real time, while each frame moves
        // the App's own clock by 10ms. The loop ends early when the App drops its receiver, which
        // means the result was taken.
        const auto until = UiClock::now() + 30s;
        for (int i = 1; app.update_receiver && UiClock::now() < until; ++i) {
            rig.frame(10ms * i);
            // Asks again after the frame, so there is no needless pause once the result is in.
            if (app.update_receiver) std::this_thread::sleep_for(20ms);
        }
        ASSERT_FALSE(app.update_receiver) << c.status;
        EXPECT_EQ(app.status_text, c.status);
        EXPECT_EQ(app.newer_release.has_value(), c.newer) << c.status;
        if (c.newer) {
            EXPECT_EQ(ui::release_notes_text(*app.newer_release), "Nova tela\nCorreções");
        }
    }
}

}  // namespace
}  // namespace pralune::test
