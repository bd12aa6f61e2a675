// The playlist operations and the rules behind the panel, without a window: what is
// accepted, what is opened, how "Subir", "Descer" and "Remover" move the live entry and the
// selection, the black cut, and the names and marks the cards show.
#include <gtest/gtest.h>
#include <signal.h>

#include <imgui_internal.h>

#include <filesystem>
#include <string_view>

#include "ui/playlist_ops.h"
#include "ui/playlist_panel.h"
#include "ui_rig.h"

namespace pralune::test {
namespace {

// Filters what rig.sent() hands over down to the paths of documents asked to open, in sending
// order. The sent commands are drained by the call: a second call reports only what was sent
// since, so tests call it, or rig.sent() alone, before the act they want to measure.
std::vector<std::string> opened_paths(AppRig& rig) {
    std::vector<std::string> out;
    for (auto& command : rig.sent()) {
        if (auto* open = std::get_if<render_command::OpenDocument>(&command)) out.push_back(open->path);
    }
    return out;
}

// Only file names are compared, because the full paths lie in the scratch folder of each rig. The
// order is the playlist's own.
std::vector<std::string> names(const ui::App& app) {
    std::vector<std::string> out;
    for (const auto& p : app.controller.playlist) out.push_back(std::filesystem::path(p).filename().string());
    return out;
}

// The first three data fields are the input, the last three what must come out. `last` is the
// index of the last accepted path in the resulting playlist and doubles as the expected selection;
// nullopt means nothing was accepted.
struct AddCase {
    const char* name;
    std::vector<std::string> listed;  // added before, load off
    std::vector<std::string> given;   // "missing.pdf" and "folder.pdf" are not regular files
    bool load;
    std::vector<std::string> playlist;
    std::optional<std::uint64_t> last;
    std::optional<std::string> opened;
};

// GoogleTest finds this overload by argument lookup and prints the case's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }

class AddToPlaylist : public testing::TestWithParam<AddCase> {};

TEST_P(AddToPlaylist, AcceptsPdfFilesAndSelectsTheLast) {
    const AddCase& c = GetParam();
    AppRig rig;
    ui::App& app = rig.create();
    std::filesystem::create_directories(rig.scratch.path() / "folder.pdf");
    // Two names get a path but no file: "missing.pdf" stays absent and "folder.pdf" is the
    // directory made above. Any other name is written as a PDF, so a rejected "b.txt" is rejected
    // for its name and not for being absent.
    auto path_of = [&](const std::string& name) {
        if (name == "missing.pdf" || name == "folder.pdf") return (rig.scratch.path() / name).string();
        return rig.pdf(name);
    };
    std::vector<std::string> listed, given;
    for (const auto& n : c.listed) listed.push_back(path_of(n));
    for (const auto& n : c.given) given.push_back(path_of(n));
    ui::add_to_playlist(app, listed, false);
    // Adding the listed files has already selected the last of them. Without this reset,
    // "listed_path_with_load_opens_again" would find entry 1 selected even if the second call
    // selected nothing.
    app.selected_entry.reset();
    (void)rig.sent();

    const ui::AddResult result = ui::add_to_playlist(app, given, c.load);
    EXPECT_EQ(names(app), c.playlist);
    EXPECT_EQ(result.accepted, c.last.has_value());
    EXPECT_EQ(result.last_index, c.last);
    EXPECT_EQ(app.selected_entry, c.last);
    // The first entry ever appended is live at once, whether or not anything opens.
    if (!app.controller.playlist.empty()) {
        // Selection and live entry are separate: in "pdf_by_extension_any_case" entry 1 is
        // selected while entry 0 stays live, in "last_accepted_is_opened" both are 1.
        EXPECT_EQ(app.controller.current_index, c.opened ? c.last : 0);
    }
    const auto opened = opened_paths(rig);
    if (c.opened) {
        // Comparing the whole list also proves that a single open was sent: with a.pdf and b.pdf
        // given, only b.pdf may be opened, not each in turn.
        EXPECT_EQ(opened, std::vector<std::string>{path_of(*c.opened)});
        EXPECT_TRUE(app.loading_transition);
    } else {
        EXPECT_TRUE(opened.empty());
        // A live index does not imply an open document: entry 0 can be current while no path is.
        EXPECT_FALSE(app.controller.current_path);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AddToPlaylist,
    testing::Values(
        AddCase{"pdf_by_extension_any_case", {}, {"a.PDF", "b.txt", "c.pdf"}, false, {"a.PDF", "c.pdf"}, 1, std::nullopt},
        AddCase{"mixed_case_extension", {}, {"Mixed.PdF"}, false, {"Mixed.PdF"}, 0, std::nullopt},
        AddCase{"listed_path_is_selected_not_appended", {"a.pdf", "b.pdf"}, {"a.pdf"}, false, {"a.pdf", "b.pdf"}, 0,
                std::nullopt},
        AddCase{"listed_path_with_load_opens_again", {"a.pdf", "b.pdf"}, {"b.pdf"}, true, {"a.pdf", "b.pdf"}, 1,
                "b.pdf"},
        AddCase{"last_accepted_is_opened", {}, {"a.pdf", "b.pdf", "c.txt"}, true, {"a.pdf", "b.pdf"}, 1, "b.pdf"},
        AddCase{"same_path_twice_in_one_call", {}, {"a.pdf", "a.pdf"}, false, {"a.pdf"}, 0, std::nullopt},
        AddCase{"skipped_silently",
                {},
                {"noext", "x.pdfx", "y.pd", ".pdf", "missing.pdf", "folder.pdf", "bad\xff.pdf"},
                true,
                {},
                std::nullopt,
                std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AddDialog, LoadsTheLastChosenFileOnlyWhileNothingIsLoaded) {
    AppRig rig;
    ui::App& app = rig.create();
    std::vector<std::string> chosen;
    // The lambda holds `chosen` by reference, so each later assignment decides what the next
    // dialog returns; an empty list stands for a cancel.
    app.services.pick_pdf_files = [&] { return chosen; };

    ui::pick_pdfs_and_add(app);  // cancelled
    EXPECT_TRUE(app.controller.playlist.empty());
    EXPECT_FALSE(app.selected_entry);

    chosen = {rig.pdf("a.pdf"), rig.pdf("b.pdf")};
    ui::pick_pdfs_and_add(app);
    EXPECT_EQ(opened_paths(rig), std::vector<std::string>{chosen[1]});
    EXPECT_EQ(app.controller.current_index, 1u);

    // Still loading: not loaded yet, so the next choice opens too.
    chosen = {rig.pdf("c.pdf")};
    ui::pick_pdfs_and_add(app);
    EXPECT_EQ(opened_paths(rig), std::vector<std::string>{chosen[0]});

    // The document counts as loaded only once the answer to the open has arrived and a frame has
    // taken it in. From here on, adding a file must leave the document on show alone.
    rig.deliver_open(3);
    rig.frame(10ms);
    ASSERT_TRUE(app.controller.loaded);
    chosen = {rig.pdf("d.pdf")};
    ui::pick_pdfs_and_add(app);
    EXPECT_TRUE(opened_paths(rig).empty());
    EXPECT_EQ(names(app), (std::vector<std::string>{"a.pdf", "b.pdf", "c.pdf", "d.pdf"}));
    // The new file d.pdf is selected at 3 while c.pdf stays live at 2: adding moves the selection
    // even when it opens nothing.
    EXPECT_EQ(app.selected_entry, 3u);
    EXPECT_EQ(app.controller.current_index, 2u);
}

// Unlike the dialog for several files, a cancel here is nullopt. The choice is opened although
// a.pdf is already listed, and the live index goes from 0, set by the first add, to 1.
TEST(AddDialog, OneFileDialogAddsAndOpensItsChoice) {
    AppRig rig;
    ui::App& app = rig.create();
    std::optional<std::string> chosen;
    app.services.pick_pdf_file = [&] { return chosen; };
    ui::pick_pdf_and_load(app);
    EXPECT_TRUE(app.controller.playlist.empty());
    EXPECT_TRUE(opened_paths(rig).empty());

    ui::add_to_playlist(app, {rig.pdf("a.pdf")}, false);
    chosen = rig.pdf("b.pdf");
    ui::pick_pdf_and_load(app);
    EXPECT_EQ(opened_paths(rig), std::vector<std::string>{*chosen});
    EXPECT_EQ(app.controller.current_index, 1u);
    EXPECT_EQ(app.selected_entry, 1u);
}

enum class Act { Up, Down, Remove };

// `entries`, `live`, `selected` and `act` set the stage; the fields from `order` on are what must
// hold afterwards. Entries are named e0.pdf, e1.pdf and so on by their starting index, so `order`
// shows which file ended up where.
struct RowCase {
    const char* name;
    int entries;
    std::optional<std::uint64_t> live;  // opened before; none: closed after adding
    std::uint64_t selected;
    Act act;
    std::vector<std::string> order;
    std::optional<std::uint64_t> live_after;
    std::optional<std::uint64_t> selected_after;
    std::optional<std::string> opened;  // what the act opened
    bool unloaded = false;              // the document was closed and the playlist cleared
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class RowButtons : public testing::TestWithParam<RowCase> {};

TEST_P(RowButtons, MoveTheLiveEntryAndTheSelection) {
    const RowCase& c = GetParam();
    AppRig rig;
    ui::App& app = rig.create();
    std::vector<std::string> paths;
    for (int i = 0; i < c.entries; ++i) paths.push_back(rig.pdf("e" + std::to_string(i) + ".pdf"));
    ui::add_to_playlist(app, paths, false);
    if (c.live) {
        ui::load_playlist_entry(app, *c.live);
    } else {
        // The first add makes entry 0 live by itself, so a case without a live entry has to unload
        // again; that keeps the playlist.
        ui::unload_presentation(app);
    }
    // Set after the load above, because loading an entry also selects it and would overwrite the
    // case's selection.
    app.selected_entry = c.selected;
    // Each path gets both a texture and a failure mark, so the check at the end can tell which
    // were dropped and which survived.
    for (const auto& p : paths) {
        app.thumb_textures[p] = rig.port.make_texture("thumb", 4, 3, {});
        app.thumbs_failed.insert(p);
    }
    (void)rig.sent();

    switch (c.act) {
        case Act::Up: ui::move_playlist_entry_up(app, c.selected); break;
        case Act::Down: ui::move_playlist_entry_down(app, c.selected); break;
        case Act::Remove: ui::remove_playlist_entry(app, c.selected); break;
    }
    EXPECT_EQ(names(app), c.order);
    EXPECT_EQ(app.controller.current_index, c.live_after);
    EXPECT_EQ(app.selected_entry, c.selected_after);
    // The open sent by the setup was drained before the act, so this holds the act's commands
    // alone. A move must leave it empty: the live file keeps its place on screen and only its
    // index changes.
    const auto opened = opened_paths(rig);
    if (c.opened) {
        EXPECT_EQ(opened, std::vector<std::string>{(rig.scratch.path() / *c.opened).string()});
        EXPECT_EQ(app.controller.current_path, opened.front());
    } else {
        EXPECT_TRUE(opened.empty());
    }
    if (c.unloaded) {
        EXPECT_FALSE(app.controller.current_path);
        EXPECT_TRUE(app.thumb_textures.empty());
    }
    // The card marks follow: "AO VIVO" on the live entry only.
    for (std::uint64_t i = 0; i < app.controller.playlist.size(); ++i) {
        // With no live entry expected, `live_after` is empty and equals no index, so no card may
        // carry the mark.
        EXPECT_EQ(ui::card_look(app, i).state_label == "AO VIVO", c.live_after == i) << i;
    }
    // Only a removed path forgets its thumbnail, so adding it again makes a new one.
    for (const auto& p : paths) {
        const bool listed = app.controller.find_playlist_item(p).has_value();
        EXPECT_EQ(app.thumb_textures.contains(p), listed) << p;
        EXPECT_EQ(app.thumbs_failed.contains(p), listed) << p;
    }
}

// Removing the live entry keeps its index if something slides into it: with e1 live at 1, e2 moves
// to 1 and is loaded. At the end of the list the index steps back, 2 to 1, and e1 is loaded.
// Removing e0 above live entry 2 only renumbers it to 1, so nothing opens. With none live, the
// first remaining entry becomes live but is not opened. Removing index 5 of two entries deletes
// nothing, yet the selection is clamped to 1.
INSTANTIATE_TEST_SUITE_P(
    Rules, RowButtons,
    testing::Values(
        RowCase{"up_takes_the_live_entry_along", 3, 1, 1, Act::Up, {"e1.pdf", "e0.pdf", "e2.pdf"}, 0, 0, std::nullopt},
        RowCase{"down_takes_the_live_entry_along", 3, 0, 0, Act::Down, {"e1.pdf", "e0.pdf", "e2.pdf"}, 1, 1,
                std::nullopt},
        RowCase{"up_past_the_live_entry", 3, 0, 1, Act::Up, {"e1.pdf", "e0.pdf", "e2.pdf"}, 1, 0, std::nullopt},
        RowCase{"down_past_the_live_entry", 3, 2, 1, Act::Down, {"e0.pdf", "e2.pdf", "e1.pdf"}, 1, 2, std::nullopt},
        RowCase{"up_at_the_top_does_nothing", 3, 1, 0, Act::Up, {"e0.pdf", "e1.pdf", "e2.pdf"}, 1, 0, std::nullopt},
        RowCase{"down_at_the_bottom_does_nothing", 3, std::nullopt, 2, Act::Down, {"e0.pdf", "e1.pdf", "e2.pdf"},
                std::nullopt, 2, std::nullopt},
        RowCase{"remove_the_live_last_entry_loads_the_one_before", 3, 2, 2, Act::Remove, {"e0.pdf", "e1.pdf"}, 1, 1,
                "e1.pdf"},
        RowCase{"remove_the_live_middle_entry_loads_its_successor", 3, 1, 1, Act::Remove, {"e0.pdf", "e2.pdf"}, 1, 1,
                "e2.pdf"},
        RowCase{"remove_below_the_live_entry", 3, 0, 1, Act::Remove, {"e0.pdf", "e2.pdf"}, 0, 1, std::nullopt},
        RowCase{"remove_above_the_live_entry", 3, 2, 0, Act::Remove, {"e1.pdf", "e2.pdf"}, 1, 0, std::nullopt},
        RowCase{"remove_while_none_is_live_makes_the_first_live", 2, std::nullopt, 1, Act::Remove, {"e0.pdf"}, 0, 0,
                std::nullopt},
        RowCase{"remove_the_only_entry_while_live_unloads", 1, 0, 0, Act::Remove, {}, std::nullopt, std::nullopt,
                std::nullopt, true},
        RowCase{"remove_the_only_entry_while_not_live", 1, std::nullopt, 0, Act::Remove, {}, std::nullopt, std::nullopt,
                std::nullopt},
        RowCase{"remove_past_the_end_only_moves_the_selection", 2, 0, 5, Act::Remove, {"e0.pdf", "e1.pdf"}, 0, 1,
                std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RowButtons, LoadIsOffForAVanishedFile) {
    AppRig rig;
    ui::App& app = rig.create();
    const std::string kept = rig.pdf("kept.pdf");
    const std::string gone = rig.pdf("gone.pdf");
    ui::add_to_playlist(app, {kept, gone}, false);
    // Deleted only after the add, which would have skipped a missing file. The answer therefore
    // has to come from the disk at the time of asking, not from the list; index 2 covers the range
    // check.
    std::filesystem::remove(gone);
    EXPECT_TRUE(ui::can_load_playlist_entry(app, 0));
    EXPECT_FALSE(ui::can_load_playlist_entry(app, 1));
    EXPECT_FALSE(ui::can_load_playlist_entry(app, 2));
}

struct CutCase {
    bool cut, show_preview;
    const char* held;  // the held preview's path: "self", "other" or ""
    bool pixels;
    bool black;
};

// The screen goes black exactly when the cut is on and the preview cannot stand in for it. The
// preview counts only if showing it is enabled, its path is the one being loaded and its pixels
// are there; cases two to five each break one of these, or two at once for the empty path.
TEST(LoadEntry, BlackCutUnlessAReadyPreviewOfThatPathIsShown) {
    const CutCase cases[] = {
        {true, true, "self", true, false},  {true, false, "self", true, true}, {true, true, "other", true, true},
        {true, true, "self", false, true},  {true, true, "", false, true},     {false, true, "", false, false},
        {false, false, "self", true, false},
    };
    for (const auto& c : cases) {
        // A fresh rig for each case, so that a black screen or preview from one cannot leak into
        // the next.
        AppRig rig;
        ui::App& app = rig.create();
        const std::string path = rig.pdf("next.pdf");
        ui::add_to_playlist(app, {rig.pdf("first.pdf"), path}, false);
        app.preferences.cut_to_black_while_loading = c.cut;
        app.preferences.show_next_preview_while_loading = c.show_preview;
        app.held_preview_path = std::string_view(c.held) == "self" ? path : std::string_view(c.held) == "other" ? "/x.pdf" : "";
        if (c.pixels) app.preview_pixels = ui::Picture{1, 1, {0, 0, 0, 255}};
        app.page_pictures.set_box(ui::PictureView::DeskCurrent, {1, 1});
        // Plants a page picture, and the next line an old path, so that the two checks for
        // emptiness below prove that loading drops what belonged to the previous document.
        app.page_pictures.make(0, ui::PictureView::DeskCurrent, PageImage{{255, 255, 255, 255}, 1, 1}, rig.port);
        app.seen_pdf_path = "/before.pdf";
        ui::load_playlist_entry(app, 1);
        SCOPED_TRACE(::testing::Message() << c.cut << c.show_preview << c.held << c.pixels);
        EXPECT_EQ(app.controller.screen_black, c.black);
        EXPECT_TRUE(app.loading_transition);
        EXPECT_EQ(app.loading_path, path);
        EXPECT_EQ(app.selected_entry, 1u);
        EXPECT_TRUE(app.page_pictures.empty());
        EXPECT_TRUE(app.seen_pdf_path.empty());
    }
}

// With one entry, 1 is the first invalid index. The selection is cleared beforehand so that a
// refused load which still selected something would show.
TEST(LoadEntry, IndexPastTheEndOpensNothing) {
    AppRig rig;
    ui::App& app = rig.create();
    ui::add_to_playlist(app, {rig.pdf("a.pdf")}, false);
    app.selected_entry.reset();
    (void)rig.sent();
    ui::load_playlist_entry(app, 1);
    EXPECT_TRUE(opened_paths(rig).empty());
    EXPECT_FALSE(app.loading_transition);
    EXPECT_FALSE(app.selected_entry);
    EXPECT_FALSE(app.controller.screen_black);
}

// Both ways of closing must clear the document, player, presenting state and held preview. They
// differ in what outlives them: a plain unload keeps the two entries, the selection and the
// thumbnails, while clearing drops those too.
TEST(Unload, ClosesTheDocumentAndStopsThePlayerClearAlsoEmptiesTheList) {
    for (const bool clear : {false, true}) {
        AppRig rig;
        ui::App& app = rig.create();
        const std::string a = rig.pdf("a.pdf");
        ui::add_to_playlist(app, {a, rig.pdf("b.pdf")}, true);
        platform::SpawnOptions o;
        // Sleeps far longer than the test takes, so the process can be gone at the check only
        // because the unload ended it.
        o.argv = {"/bin/sleep", "30"};
        auto player = platform::ChildProcess::spawn(o);
        ASSERT_TRUE(player) << player.error();
        // Read before the move below, which hands the process over to the app.
        const int pid = player->pid();
        app.video_player.emplace(std::move(*player));
        app.presenting = true;
        app.held_preview_path = app.preview_job_path = a;
        app.preview_pixels = ui::Picture{1, 1, {0, 0, 0, 255}};
        app.preview_texture = rig.port.make_texture("next_pdf_preview", 1, 1, {});
        app.thumb_textures[a] = rig.port.make_texture("thumb", 1, 1, {});
        app.thumbs_requested.insert(a);

        clear ? ui::clear_playlist_and_unload(app) : ui::unload_presentation(app);
        SCOPED_TRACE(clear ? "clear" : "unload");
        EXPECT_FALSE(app.video_player);
        // Signal 0 only asks whether the pid exists. A killed child that nobody waited for still
        // exists as a zombie, so a failing call here needs the wait as well as the kill.
        EXPECT_NE(::kill(pid, 0), 0);  // killed and reaped
        EXPECT_FALSE(app.controller.current_path);
        EXPECT_FALSE(app.controller.current_index);
        EXPECT_FALSE(app.presenting);
        EXPECT_FALSE(app.loading_transition);
        EXPECT_FALSE(app.loading_path);
        EXPECT_TRUE(app.held_preview_path.empty() && app.preview_job_path.empty());
        EXPECT_FALSE(app.preview_pixels || app.preview_texture);
        EXPECT_EQ(app.controller.playlist.size(), clear ? 0u : 2u);
        EXPECT_EQ(app.selected_entry.has_value(), !clear);
        EXPECT_EQ(app.thumb_textures.empty(), clear);
        EXPECT_EQ(app.thumbs_requested.empty(), clear);
    }
}

TEST(DisplayFileName, LastComponentAsValidComposedText) {
    // A trailing slash is ignored, but a path without a usable last name, "/" or one ending in
    // "..", comes back whole. An invalid byte becomes U+FFFD. Some literals are split in two
    // because a following "a" or "b" would be read as another hex digit of the escape.
    const struct {
        std::string path, name;
    } cases[] = {
        {"/eventos/Culto de domingo.pdf", "Culto de domingo.pdf"},
        {"Louvor.PDF", "Louvor.PDF"},
        {"/eventos/pasta/", "pasta"},
        {"/", "/"},
        {"/eventos/..", "/eventos/.."},
        {"/x/Apresentac\xCC\xA7" "a\xCC\x83o.pdf", "Apresenta\xC3\xA7\xC3\xA3o.pdf"},  // decomposed in, composed out
        {"/x/a\xFF" "b.pdf", "a\xEF\xBF\xBD" "b.pdf"},
        {"/x/\xF0\x9F\x8E\xB5.pdf", "\xF0\x9F\x8E\xB5.pdf"},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::display_file_name(c.path), c.name) << c.path;
}

TEST(Cards, NumberStateAndPlaceholder) {
    AppRig rig;
    ui::App& app = rig.create();
    std::vector<std::string> paths;
    for (int i = 0; i < 100; ++i) paths.push_back(rig.pdf("p" + std::to_string(i) + ".pdf"));
    ui::add_to_playlist(app, paths, false);
    // The number is the index plus one, padded to two digits; index 99 gives "100", so the padding
    // is a minimum and cuts nothing off. That is why a hundred entries are added.
    EXPECT_EQ(ui::card_look(app, 0).number, "01");
    EXPECT_EQ(ui::card_look(app, 11).number, "12");
    EXPECT_EQ(ui::card_look(app, 99).number, "100");

    app.selected_entry = 3;  // entry 0 is live from the first add
    EXPECT_EQ(ui::card_look(app, 0).state_label, "AO VIVO");
    EXPECT_EQ(ui::card_look(app, 3).state_label, "SELEC.");
    EXPECT_EQ(ui::card_look(app, 4).state_label, "");
    app.selected_entry = 0;
    EXPECT_EQ(ui::card_look(app, 0).state_label, "AO VIVO");  // live wins over selected

    // The marks are added one on top of the other and none is taken back, so this fixes their
    // precedence: a texture beats a failure, a failure beats a pending request, and "PDF" is left
    // when there is none of them.
    EXPECT_EQ(ui::card_look(app, 5).placeholder, "PDF");
    app.thumbs_requested.insert(paths[5]);
    EXPECT_EQ(ui::card_look(app, 5).placeholder, "Carregando");
    app.thumbs_failed.insert(paths[5]);
    EXPECT_EQ(ui::card_look(app, 5).placeholder, "Sem thumb");
    app.thumb_textures[paths[5]] = rig.port.make_texture("thumb", 4, 3, {});
    EXPECT_EQ(ui::card_look(app, 5).placeholder, "");
}

TEST(NextPdf, OnlyWhileAnEntryIsLiveAndOneFollows) {
    AppRig rig;
    ui::App& app = rig.create();
    EXPECT_FALSE(ui::next_playlist_entry(app));
    ui::add_to_playlist(app, {rig.pdf("a.pdf"), rig.pdf("b.pdf")}, false);
    // Entry 0 is live from the add alone, so entry 1 follows although no document was opened.
    // Loading entry 1 leaves nothing after it, and unloading leaves two entries but no live one to
    // count from.
    EXPECT_EQ(ui::next_playlist_entry(app), 1u);
    ui::load_playlist_entry(app, 1);
    EXPECT_FALSE(ui::next_playlist_entry(app));
    ui::unload_presentation(app);
    EXPECT_FALSE(ui::next_playlist_entry(app));
}

// The cards get the given height less 136, as in 700 to 564, but at least 120: 200 would leave 64
// and is raised. The floor never exceeds the height there is, so 80 stays 80.
TEST(Cards, ScrollAreaKeepsRoomBelowAndAFloor) {
    EXPECT_FLOAT_EQ(ui::playlist_cards_height(700), 564);
    EXPECT_FLOAT_EQ(ui::playlist_cards_height(464), 328);
    EXPECT_FLOAT_EQ(ui::playlist_cards_height(200), 120);
    EXPECT_FLOAT_EQ(ui::playlist_cards_height(80), 80);
}

// The window the GUI made for the cards' scroll area.
ImGuiWindow* cards_window() {
    // A child window's full name also carries its parent's name and an id, so the search is for a
    // part of it. The result is null until a frame has drawn the cards.
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
        if (std::string_view(w->Name).find("playlist_cards") != std::string_view::npos) return w;
    }
    return nullptr;
}

// Looks for a vertex of exactly this colour, alpha included, in what the window drew last. It
// proves that the colour was used, not where or on which card.
bool has_fill(ImGuiWindow* w, ui::Rgba colour) {
    const ImU32 wanted = ui::to_u32(colour);
    for (const ImDrawVert& v : w->DrawList->VtxBuffer) {
        if (v.col == wanted) return true;
    }
    return false;
}

TEST(Panels, CardsShowTheLiveFillThumbnailsAndPlaceholders) {
    AppRig rig;
    ui::App& app = rig.create();
    const std::string a = rig.pdf("a.pdf");
    const std::string b = rig.pdf("b.pdf");
    ui::add_to_playlist(app, {a, b}, false);
    const auto thumb = rig.port.make_texture("thumb", 36, 20, {});
    app.thumb_textures[a] = thumb;
    rig.frame(10ms);
    ImGuiWindow* w = cards_window();
    ASSERT_TRUE(w);
    EXPECT_TRUE(has_fill(w, ui::rgba(25, 89, 84, 255)));  // entry 0 is live
    EXPECT_TRUE(has_fill(w, ui::rgba(42, 51, 57, 255)));  // entry 1 is selected
    EXPECT_TRUE(has_fill(w, ui::rgba(12, 17, 20, 255)));  // entry 1 has no thumbnail yet
    bool image = false;
    // Dear ImGui keeps the texture with each draw command, so a command bearing the thumbnail's id
    // shows that the picture was really drawn.
    for (const ImDrawCmd& cmd : w->DrawList->CmdBuffer) image = image || cmd.TextureId == thumb->gui_id();
    EXPECT_TRUE(image);

    // The narrow panel replaces it while the preferences are open.
    app.preferences.preferences_open = true;
    rig.frame(20ms);
    // Dear ImGui keeps a window's record after it stops being drawn, so finding it by name is not
    // enough; Active tells whether the latest frame submitted it. The earlier frame created
    // "##playlist", so that lookup has a record to return.
    EXPECT_TRUE(ImGui::FindWindowByName("##compact_playlist")->Active);
    EXPECT_FALSE(ImGui::FindWindowByName("##playlist")->Active);
}

}  // namespace
}  // namespace pralune::test
