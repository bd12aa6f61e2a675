/*
 * Drives the controller through a rig that records its outgoing requests as strings and lets a
 * test hand results back in a chosen order. Opening a document gives it a new generation number,
 * and requests and results carry that number so that late answers can be matched to the document
 * they belong to. The tests follow this loop: which pages around the current one are requested,
 * what is held back as pending or cached, and which results may change the state. Reading the sent
 * requests also empties the record, which is why several tests read and discard it before the step
 * they examine.
 */
#include <gtest/gtest.h>

#include <limits>

#include "controller/controller.h"
#include "controller/speaker_notes.h"
#include "controller_rig.h"

namespace pralune {
namespace {

using test::ControllerRig;
using Pages = std::vector<std::uint64_t>;
using Strings = std::vector<std::string>;
namespace res = render_result;

struct WindowCase {
    std::uint64_t current_page;
    std::uint64_t page_count;
    std::uint64_t capacity;
    // The order is compared too: the current page, up to four following ones, then the one before
    // it. Capacity cuts the list from the end, so page 5 of 10 gives 5, 6, 7, 8, 9, 4 with room
    // for ten but loses page 4 with room for five.
    Pages window;
};

void PrintTo(const WindowCase& c, std::ostream* out) {
    *out << "page " << c.current_page << " of " << c.page_count << ", capacity " << c.capacity;
}

class PrefetchWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(PrefetchWindow, IsCurrentThenFollowingThenPrevious) {
    const auto& c = GetParam();
    ControllerRig rig;
    // The window depends on these three values, so they are set directly and no document needs to
    // be opened.
    rig.controller.current_page = c.current_page;
    rig.controller.page_count = c.page_count;
    rig.controller.page_cache.set_capacity(c.capacity);
    EXPECT_EQ(rig.controller.prefetch_pages(), c.window);
}

// Used for a last page at the top of the integer range. There, adding four to the page number
// would wrap around to small numbers, while the expected window holds just that page and the
// previous one.
constexpr auto MAX = std::numeric_limits<std::uint64_t>::max();

// The current page is listed even when it does not exist: with no pages the window is still {0},
// and page 6 of 3 gives {6, 5}.
INSTANTIATE_TEST_SUITE_P(Windows, PrefetchWindow,
                         ::testing::Values(WindowCase{0, 10, 10, {0, 1, 2, 3, 4}},
                                           WindowCase{9, 10, 10, {9, 8}},
                                           WindowCase{5, 10, 5, {5, 6, 7, 8, 9}},
                                           WindowCase{5, 10, 10, {5, 6, 7, 8, 9, 4}},
                                           WindowCase{2, 4, 10, {2, 3, 1}},
                                           WindowCase{3, 10, 1, {3}},
                                           WindowCase{0, 0, 10, {0}},      // not open yet
                                           WindowCase{6, 3, 10, {6, 5}},   // start page past the end
                                           WindowCase{MAX - 1, MAX, 10, {MAX - 1, MAX - 2}}));

TEST(Prefetch, OpenRequestsTheWindowThenTheCurrentText) {
    ControllerRig rig;
    auto& c = rig.controller;
    c.open_pdf(rig.pdf("a.pdf"));
    (void)rig.sent();
    rig.deliver(res::DocumentOpened{1, 10});
    EXPECT_TRUE(c.loaded);
    EXPECT_FALSE(c.load_started);
    EXPECT_EQ(rig.repaints, 1);
    // Each string names the generation, the page and, for renders, the width. The order matters:
    // the current page goes first and its text comes after the renders.
    EXPECT_EQ(rig.sent(), (Strings{"Render g1 p0 w1920", "Render g1 p1 w1920", "Render g1 p2 w1920",
                                   "Render g1 p3 w1920", "Render g1 p4 w1920", "Text g1 p0"}));

    // Pending requests are not sent twice; a cached page is not asked for again.
    c.request_prefetch();
    c.request_page_text(0);
    EXPECT_TRUE(rig.sent().empty());
    rig.deliver(res::PageRendered{1, 0, 1920, std::make_shared<PageImage>()});
    rig.deliver(res::PageText{1, 0, "Title\n- point one"});
    // The window is now 1, 2, 3, 4, 5, 0. Pages 1 to 4 are still pending and 0 is cached, so page
    // 5 is the single new request; the text of page 0 is already held as well.
    c.current_page = 1;
    c.request_prefetch();
    c.request_page_text(0);
    EXPECT_EQ(rig.sent(), (Strings{"Render g1 p5 w1920"}));
    EXPECT_EQ(c.page_texts.at(0), "Title\n- point one");
    EXPECT_EQ(c.page_notes.at(0), build_speaker_notes("Title\n- point one"));
    EXPECT_TRUE(c.pending_texts.empty());
}

TEST(Prefetch, PrefetchBeforeLoadSendsNothingButTextStillGoes) {
    ControllerRig rig;
    auto& c = rig.controller;
    c.open_pdf(rig.pdf("a.pdf"));
    (void)rig.sent();
    c.request_prefetch();
    // Renders wait until the document is loaded, but a text request goes out at once, even though
    // the page count is still unknown.
    c.request_page_text(3);
    EXPECT_EQ(rig.sent(), Strings{"Text g1 p3"});
}

TEST(Prefetch, StartPageSurvivesOpenOnlyWhenItExists) {
    // Page numbers start at zero, so a start page equal to the count is already past the end: 3 of
    // 3 falls back to 0, while 2 of 3 is the last page and stays.
    for (const auto& [start, count, after] : std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>>{
             {6, 3, 0}, {3, 3, 0}, {2, 3, 2}, {0, 0, 0}}) {
        ControllerRig rig;
        auto& c = rig.controller;
        c.open_pdf(rig.pdf("a.pdf"));
        // Set between the open and its result, since the page can be checked against the count
        // only when that result arrives.
        c.current_page = start;
        rig.deliver(res::DocumentOpened{1, count});
        EXPECT_EQ(c.current_page, after) << start << " of " << count;
        EXPECT_TRUE(c.loaded);
    }
}

TEST(Prefetch, EmptyDocumentLoadsAndItsFailuresBecomeTheStatus) {
    ControllerRig rig;
    auto& c = rig.controller;
    rig.open_loaded(0);
    c.request_prefetch();  // page 0 is still pending: not sent again
    EXPECT_TRUE(rig.sent().empty());
    // A failure names no page, so it clears the pending renders and texts as a whole; otherwise
    // those requests could never be sent again.
    rig.deliver(res::Failed{"Could not render page 0", 1});
    EXPECT_EQ(c.status, "Could not render page 0");
    EXPECT_TRUE(c.loaded);
    EXPECT_TRUE(c.pending_renders.empty() && c.pending_texts.empty());
}

// One result delivered to a document that is loaded (generation 2, 10 pages, page 5,
// width 1920, with pages 5 and 6 pending) after an earlier document had generation 1.
struct ResultCase {
    const char* name;
    RenderResult result;
    bool cached;                 // page 5 or 3 entered the cache
    int repaints;
    // Empty means that the result must not set a status.
    std::optional<std::string> status;
    bool loaded;
    bool pending_page_5;         // the render request (2, 5, 1920) is still pending
};

void PrintTo(const ResultCase& c, std::ostream* out) { *out << c.name; }

class ResultFilter : public ::testing::TestWithParam<ResultCase> {};

TEST_P(ResultFilter, AppliesOnlyWhatBelongsToTheCurrentState) {
    const auto& c = GetParam();
    ControllerRig rig;
    auto& ctl = rig.controller;
    ctl.open_pdf(rig.pdf("old.pdf"));
    rig.open_loaded(10);
    // The rows of the table spell out generations 1 and 2, so they mean nothing unless the second
    // open really got number 2.
    ASSERT_EQ(ctl.generation, 2u);
    ctl.current_page = 5;
    ctl.request_prefetch();
    // A pending render is identified by generation, page and width together. This must hold first,
    // or the later check that it is gone would prove nothing.
    ASSERT_TRUE(ctl.pending_renders.contains({2, 5, 1920}));
    (void)rig.sent();

    rig.deliver(c.result);
    EXPECT_EQ(ctl.page_cache.size(), c.cached ? 1u : 0u);
    EXPECT_EQ(rig.repaints, c.repaints);
    EXPECT_EQ(ctl.status, c.status);
    EXPECT_EQ(ctl.loaded, c.loaded);
    EXPECT_EQ(ctl.pending_renders.contains({2, 5, 1920}), c.pending_page_5);
    // Results are measured against the generation and must never change it.
    EXPECT_EQ(ctl.generation, 2u);
}

SharedPageImage page_image() { return std::make_shared<PageImage>(); }

// Page 0 has the right generation and width but lies outside the window of page 5, which is 5 to 9
// and 4, so it is dropped. Closing the current document unloads it yet leaves the pending entry,
// whereas an applied failure removes the entry and keeps the document loaded. A failure without a
// generation cannot be matched to a document, so it is applied whichever one is open.
INSTANTIATE_TEST_SUITE_P(
    Results, ResultFilter,
    ::testing::Values(
        ResultCase{"page_of_the_current_state_is_cached", res::PageRendered{2, 5, 1920, page_image()}, true, 1,
                   std::nullopt, true, false},
        ResultCase{"page_of_the_old_document_is_dropped", res::PageRendered{1, 5, 1920, page_image()}, false, 0,
                   std::nullopt, true, true},
        ResultCase{"page_at_another_width_is_dropped", res::PageRendered{2, 5, 1280, page_image()}, false, 0,
                   std::nullopt, true, true},
        ResultCase{"page_outside_the_window_is_dropped", res::PageRendered{2, 0, 1920, page_image()}, false, 0,
                   std::nullopt, true, true},
        ResultCase{"text_of_the_old_document_is_dropped", res::PageText{1, 5, "old"}, false, 0, std::nullopt, true,
                   true},
        ResultCase{"opened_of_the_old_document_is_dropped", res::DocumentOpened{1, 3}, false, 0, std::nullopt, true,
                   true},
        ResultCase{"closed_of_the_old_document_only_repaints", res::DocumentClosed{1}, false, 1, std::nullopt, true,
                   true},
        ResultCase{"closed_of_the_current_document_unloads", res::DocumentClosed{2}, false, 1, std::nullopt, false,
                   true},
        ResultCase{"failure_of_the_old_document_is_dropped", res::Failed{"old", 1}, false, 0, std::nullopt, true,
                   true},
        ResultCase{"failure_of_the_current_document_keeps_it_loaded", res::Failed{"Could not render page 5", 2},
                   false, 1, "Could not render page 5", true, false},
        ResultCase{"failure_without_generation_is_always_applied", res::Failed{"Failed to bind to PDFium", {}},
                   false, 1, "Failed to bind to PDFium", true, false}));

TEST(Prefetch, PageThatLeftTheWindowIsAskedForAgainWhenItReturns) {
    ControllerRig rig;
    auto& c = rig.controller;
    rig.open_loaded(20);
    c.current_page = 10;  // the operator moved on before page 0 came back
    // The window is now 10 to 14 and 9, so the image is not kept.
    rig.deliver(res::PageRendered{1, 0, 1920, page_image()});
    EXPECT_FALSE(c.page_cache.contains(0));
    c.current_page = 0;
    c.request_prefetch();
    // This works only if the dropped image still cleared its pending entry; otherwise page 0 would
    // count as requested and stay missing.
    EXPECT_EQ(rig.sent().front(), "Render g1 p0 w1920");
}

TEST(Prefetch, OldResultsAfterAReopenChangeNothing) {
    ControllerRig rig;
    auto& c = rig.controller;
    rig.open_loaded(10, "first.pdf");
    // The second open raises the generation to 2, which makes the three results below stale.
    c.open_pdf(rig.pdf("second.pdf"));
    // Reset here so that the count covers the stale deliveries alone.
    rig.repaints = 0;
    rig.deliver(res::PageRendered{1, 0, 1920, page_image()});
    rig.deliver(res::PageText{1, 0, "old text"});
    rig.deliver(res::DocumentOpened{1, 10});
    EXPECT_EQ(rig.repaints, 0);
    // The late opening result of the first file must not pass for that of the second, which is
    // still loading.
    EXPECT_FALSE(c.loaded);
    EXPECT_TRUE(c.load_started);
    EXPECT_EQ(c.page_cache.size(), 0u);
    EXPECT_TRUE(c.page_texts.empty() && c.page_notes.empty());
}

}  // namespace
}  // namespace pralune
