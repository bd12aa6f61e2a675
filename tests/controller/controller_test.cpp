/*
 * Drives a Controller through ControllerRig, with the test playing the worker: each test calls the
 * controller directly, compares its public fields and reads the queued commands back as text with
 * sent(). That call drains the queue, so one comparison covers everything sent since the one
 * before. dirty and expect_document_state_empty work as a pair: the first puts values in
 * per-document fields, the second demands that a reopen or a close has emptied them. No results
 * are delivered here, so a document counts as loaded only where a test sets the flag itself.
 */
#include "controller/controller.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <limits>

#include "controller_rig.h"

namespace pralune {
namespace {

using test::ControllerRig;
using Strings = std::vector<std::string>;

// Generation 0 is the state before any open, and next_generation already holds 1, the number the
// first open will take.
TEST(Controller, FreshStateMatchesConstruction) {
    ControllerRig rig(1280);
    const auto& c = rig.controller;
    EXPECT_EQ(c.generation, 0u);
    EXPECT_EQ(c.next_generation, 1u);
    EXPECT_EQ(c.render_width, 1280u);
    EXPECT_EQ(c.page_cache.capacity(), 10u);
    EXPECT_FALSE(c.current_index || c.current_path || c.status || c.load_started || c.laser);
    EXPECT_FALSE(c.loaded || c.screen_black || c.screen_white || c.screen_logo);
}

// Both calls take a new generation: the open moves 0 to 1, the close moves 1 to 2 and leaves 3 as
// the next. The Close command names g1, the generation being closed, not the one the controller
// has moved on to.
TEST(Controller, OpenAndCloseStepTheGeneration) {
    ControllerRig rig;
    auto& c = rig.controller;
    const auto path = rig.pdf("a.pdf");
    c.open_pdf(path);
    EXPECT_EQ(c.generation, 1u);
    EXPECT_TRUE(c.load_started);
    c.close_document();
    EXPECT_EQ(c.generation, 2u);
    EXPECT_EQ(rig.sent(), (Strings{"Open " + path + " g1", "Close g1"}));
    EXPECT_EQ(c.next_generation, 3u);
}

// At the largest 64-bit value the open still takes that number, but the counter then wraps to 1
// instead of 0, the generation of a controller that has opened nothing.
TEST(Controller, GenerationWrapSkipsZeroAndNeverRepeatsTheCurrentOne) {
    ControllerRig rig;
    auto& c = rig.controller;
    const auto path = rig.pdf("a.pdf");
    const auto max = std::numeric_limits<std::uint64_t>::max();
    c.next_generation = max;
    c.open_pdf(path);
    EXPECT_EQ(c.generation, max);
    EXPECT_EQ(c.next_generation, 1u);
    c.close_document();
    EXPECT_EQ(c.generation, 1u);
    EXPECT_EQ(c.next_generation, 2u);

    // A counter set by hand to the current generation (or 0) still moves on.
    c.next_generation = c.generation;
    // Both counters are 1 here, so the open must skip to 2. With the counter then set to 0, the
    // next open takes 1, which again differs from the current 2.
    c.open_pdf(path);
    EXPECT_EQ(c.generation, 2u);
    c.next_generation = 0;
    c.open_pdf(path);
    EXPECT_EQ(c.generation, 1u);
    // An open over an open document sends no Close of its own: g2 is followed directly by the Open
    // for g1.
    EXPECT_EQ(rig.sent(), (Strings{"Open " + path + " g" + std::to_string(max), "Close g" + std::to_string(max),
                                   "Open " + path + " g2", "Open " + path + " g1"}));
    EXPECT_EQ(generation_after(max), 1u);
}

// Fills every per-document field so a reset can be checked for all of them.
void dirty(Controller& c) {
    c.current_page = 3;
    c.page_count = 9;
    c.loaded = true;
    c.status = "old failure";
    // A default image is enough, because the checks look only at how many pages the cache holds.
    c.page_cache.insert(3, std::make_shared<PageImage>());
    c.strokes[3].push_back(PenStroke{{{0.1f, 0.2f}}});
    c.current_stroke.push_back({0.5f, 0.5f});
    c.page_texts[3] = "text";
    c.page_notes[3] = "notes";
    c.slide_videos[3] = SlideVideo{"v.mp4", true};
    c.laser = SlidePoint{0.3f, 0.3f};
    c.screen_black = true;
    // The pending keys carry the present generation and width, so a reset that dropped only
    // outdated requests would leave them behind and fail the check.
    c.pending_renders.insert({c.generation, 4, c.render_width});
    c.pending_texts.insert({c.generation, 4});
}

// Covers only what a reopen and a close have in common. Callers check current_path, current_index
// and load_started themselves, since a reopen sets them and a close clears them, and also the
// cache capacity, which survives both.
void expect_document_state_empty(const Controller& c) {
    EXPECT_EQ(c.current_page, 0u);
    EXPECT_EQ(c.page_count, 0u);
    EXPECT_FALSE(c.loaded);
    EXPECT_EQ(c.page_cache.size(), 0u);
    EXPECT_TRUE(c.strokes.empty() && c.current_stroke.empty() && c.page_texts.empty() && c.page_notes.empty());
    EXPECT_TRUE(c.slide_videos.empty() && c.pending_renders.empty() && c.pending_texts.empty());
    EXPECT_FALSE(c.laser || c.screen_black || c.screen_white || c.screen_logo);
}

TEST(Controller, ReopeningTheCurrentEntryStartsAFreshGeneration) {
    ControllerRig rig;
    auto& c = rig.controller;
    const auto path = rig.pdf("a.pdf");
    ASSERT_TRUE(c.add_pdf_path(path));
    ASSERT_TRUE(c.open_playlist_item(0));
    // 7 differs from the initial capacity of 10, so the later check tells an emptied cache from
    // one rebuilt with its default size.
    c.page_cache.set_capacity(7);
    dirty(c);
    ASSERT_TRUE(c.open_playlist_item(0));
    // Everything but the slide videos, which the document keeps for the run.
    ASSERT_EQ(c.slide_videos.size(), 1u);
    EXPECT_EQ(c.slide_videos[3].path, "v.mp4");
    // Cleared by hand once checked, because the shared check below expects no slide videos.
    c.slide_videos.clear();
    expect_document_state_empty(c);
    EXPECT_EQ(c.generation, 2u);
    EXPECT_EQ(c.current_path, path);
    EXPECT_EQ(c.current_index, 0u);
    EXPECT_FALSE(c.status);
    EXPECT_TRUE(c.load_started);
    EXPECT_EQ(c.page_cache.capacity(), 7u);
    EXPECT_EQ(rig.sent(), (Strings{"Open " + path + " g1", "Open " + path + " g2"}));
}

// With one entry, index 1 is the first one out of range. Page 3 surviving from dirty shows that
// the refusal comes before any reset.
TEST(Controller, OpenPlaylistItemPastTheEndChangesNothing) {
    ControllerRig rig;
    auto& c = rig.controller;
    ASSERT_TRUE(c.add_pdf_path(rig.pdf("a.pdf")));
    dirty(c);
    EXPECT_FALSE(c.open_playlist_item(1));
    EXPECT_EQ(c.generation, 0u);
    EXPECT_EQ(c.current_page, 3u);
    EXPECT_TRUE(rig.sent().empty());
}

TEST(Controller, OpenPdfReplacesThePlaylist) {
    ControllerRig rig;
    auto& c = rig.controller;
    // Adding entries sends nothing, so the single Open expected below comes from open_pdf.
    for (auto name : {"a.pdf", "b.pdf", "c.pdf"}) ASSERT_TRUE(c.add_pdf_path(rig.pdf(name)));
    const auto other = (rig.scratch.path() / "not-checked.pdf").string();
    c.open_pdf(other);  // no existence test: the worker reports a missing file
    EXPECT_EQ(c.playlist, Strings{other});
    EXPECT_EQ(c.current_index, 0u);
    EXPECT_EQ(c.current_path, other);
    EXPECT_EQ(rig.sent(), Strings{"Open " + other + " g1"});
}

TEST(Controller, OpenPdfOfAPlaylistEntryKeepsItsPath) {
    ControllerRig rig;
    auto& c = rig.controller;
    // Long names: the text lives on the heap, so an entry freed by the playlist's
    // replacement could not be read back intact.
    for (auto name : {"first-deck-with-a-long-name.pdf", "second-deck-with-a-long-name.pdf",
                      "third-deck-with-a-long-name.pdf"}) {
        ASSERT_TRUE(c.add_pdf_path(rig.pdf(name)));
    }
    // The argument below is a string inside the playlist that the call replaces, so the expected
    // text is copied first.
    const std::string last = c.playlist[2];
    c.open_pdf(c.playlist[2]);
    EXPECT_EQ(c.playlist, Strings{last});
    EXPECT_EQ(c.current_path, last);
    EXPECT_EQ(rig.sent(), Strings{"Open " + last + " g1"});
    EXPECT_TRUE(c.load_started);
}

struct CloseCase {
    const char* name;
    void (Controller::*close)();
    std::size_t playlist_after;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the raw bytes of the struct.
void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class ControllerClose : public ::testing::TestWithParam<CloseCase> {};

// Width 1366 and capacity 6 differ from the rig's 1920 and the initial 10, so a fall back to
// either default would show.
TEST_P(ControllerClose, ReturnsToNoDocumentKeepingWidthAndCapacity) {
    ControllerRig rig(1366);
    auto& c = rig.controller;
    ASSERT_TRUE(c.add_pdf_path(rig.pdf("a.pdf")));
    ASSERT_TRUE(c.add_pdf_path(rig.pdf("b.pdf")));
    ASSERT_TRUE(c.open_playlist_item(1));
    c.page_cache.set_capacity(6);
    dirty(c);
    (c.*GetParam().close)();
    // Slide videos must go too, unlike on a reopen, so the check runs without clearing them first.
    expect_document_state_empty(c);
    EXPECT_FALSE(c.current_path || c.current_index || c.load_started || c.status);
    EXPECT_EQ(c.playlist.size(), GetParam().playlist_after);
    EXPECT_EQ(c.render_width, 1366u);
    EXPECT_EQ(c.page_cache.capacity(), 6u);
    EXPECT_EQ(c.generation, 2u);
    EXPECT_EQ(rig.sent().back(), "Close g1");
}

INSTANTIATE_TEST_SUITE_P(Variants, ControllerClose,
                         ::testing::Values(CloseCase{"close_document", &Controller::close_document, 2},
                                           CloseCase{"close_and_clear_playlist",
                                                     &Controller::close_and_clear_playlist, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Controller, AddPdfPathAcceptsOnlyNewRegularFiles) {
    ControllerRig rig;
    auto& c = rig.controller;
    const auto folder = rig.scratch.path();
    const auto a = rig.pdf("a.pdf");
    const auto b = rig.pdf("b.pdf");
    const auto upper = rig.pdf("A.pdf");
    const auto link = (folder / "link.pdf").string();
    std::filesystem::create_symlink(b, link);
    const auto dangling = (folder / "dangling.pdf").string();
    std::filesystem::create_symlink(folder / "gone.pdf", dangling);
    const auto fifo = (folder / "fifo.pdf").string();
    // Opening a pipe for reading normally waits for a writer, and none exists here, so a check
    // that opened the path instead of asking for its type could hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "dir.pdf");

    // The steps run in order on one playlist: the second a is refused because an earlier step
    // added it.
    struct Step {
        std::string path;
        bool added;
    };
    const std::vector<Step> steps{
        {a, true},       {b, true},         {a, false},  {upper, true}, {link, true},
        {dangling, false}, {fifo, false}, {(folder / "dir.pdf").string(), false},
        {(folder / "missing.pdf").string(), false},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(c.add_pdf_path(step.path), step.added) << step.path;
        EXPECT_EQ(c.current_index, 0u) << "the first add makes entry 0 current, later ones leave it";
    }
    EXPECT_EQ(c.playlist, (Strings{a, b, upper, link}));
    EXPECT_EQ(c.find_playlist_item(upper), 2u);
    // Entries match by exact text. This path names the same file as entry 0 and is still not
    // found, just as the link to b.pdf was accepted as an entry of its own.
    EXPECT_EQ(c.find_playlist_item(folder.string() + "/./a.pdf"), std::nullopt);
    EXPECT_TRUE(rig.sent().empty());

    // A playlist text whose file has gone is not added again.
    std::filesystem::remove(a);
    EXPECT_FALSE(c.add_pdf_path(a));
}

TEST(Controller, OpeningSomethingOtherThanAFileNeverReachesTheWorker) {
    ControllerRig rig;
    auto& c = rig.controller;
    const auto fifo = (rig.scratch.path() / "fifo.pdf").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto dir = rig.scratch.path().string();
    // Set directly, because add_pdf_path would refuse the pipe.
    c.playlist = {fifo};
    // The pipe has to come first, since open_pdf replaces the playlist that entry 0 is read from.
    // open_playlist_item still returns true for it: the index is valid, and the failure is
    // reported through status.
    for (const auto& path : {fifo, dir}) {
        if (path == fifo) {
            ASSERT_TRUE(c.open_playlist_item(0));
        } else {
            c.open_pdf(path);
        }
        EXPECT_EQ(c.current_path, path);
        EXPECT_FALSE(c.load_started);
        EXPECT_FALSE(c.loaded);
        EXPECT_EQ(c.status, "Falha ao abrir PDF: não é um arquivo regular (" + path + ").");
    }
    EXPECT_TRUE(rig.sent().empty());
}

TEST(Controller, ClearSlideDrawingsEmptiesOnlyTheCurrentPage) {
    ControllerRig rig;
    auto& c = rig.controller;
    c.current_page = 2;
    c.clear_slide_drawings();
    EXPECT_TRUE(c.strokes.empty());  // no entry is made for a page without strokes

    c.strokes[2] = {PenStroke{{{0.f, 0.f}}}, PenStroke{{{1.f, 1.f}}}};
    c.strokes[3] = {PenStroke{{{0.5f, 0.5f}}}};
    c.current_stroke = {{0.2f, 0.2f}};
    c.clear_slide_drawings();
    // Asserted before the next line, whose operator[] would create a missing entry and hide that
    // the page had lost it.
    ASSERT_TRUE(c.strokes.contains(2));
    EXPECT_TRUE(c.strokes[2].empty());
    EXPECT_EQ(c.strokes[3].size(), 1u);
    EXPECT_EQ(c.current_stroke.size(), 1u);
}

}  // namespace
}  // namespace pralune
