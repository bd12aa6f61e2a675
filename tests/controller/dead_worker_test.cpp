/*
 * Checks how the controller copes once the worker's ends of both channels are gone. The first two
 * tests play the ended worker by resetting the rig's ends, before or after the controller has sent
 * something; the last two run a worker with a fake engine that fails on binding or while serving a
 * page. A failed send or a later poll is where the controller notices, and no load or pending
 * request may be left waiting for an answer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include "controller/controller.h"
#include "controller_rig.h"
#include "platform/threads.h"
#include "render_engine/render_worker.h"
#include "support/fake_pdf_engine.h"
#include "support/worker_run.h"

namespace pralune {
namespace {

using test::ControllerRig;

// operation runs after both ends are gone and before the test's single poll. With
// disconnected_status false the status must stay empty, not merely hold another text.
struct DeadWorkerCase {
    const char* name;
    std::function<void(ControllerRig&)> operation;
    bool disconnected_status;  // the send-failure text is shown afterwards
};

void PrintTo(const DeadWorkerCase& c, std::ostream* out) { *out << c.name; }

class DeadWorker : public ::testing::TestWithParam<DeadWorkerCase> {};

TEST_P(DeadWorker, OperationFailsSoftlyAndLeavesNothingPending) {
    ControllerRig rig;
    auto& c = rig.controller;
    ASSERT_TRUE(c.add_pdf_path(rig.pdf("a.pdf")));
    rig.commands.reset();  // the worker has ended: its receiver and sender are gone
    rig.results.reset();
    GetParam().operation(rig);
    // This poll meets the closed results channel as well. In the silent cases it must not add a
    // status, as nothing is left in flight.
    c.poll_worker_results([&] { ++rig.repaints; });
    EXPECT_FALSE(c.load_started);
    EXPECT_FALSE(c.loaded);
    EXPECT_TRUE(c.pending_renders.empty());
    EXPECT_TRUE(c.pending_texts.empty());
    if (GetParam().disconnected_status) {
        EXPECT_EQ(c.status, WORKER_DISCONNECTED_TEXT);
    } else {
        EXPECT_FALSE(c.status);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Operations, DeadWorker,
    ::testing::Values(
        DeadWorkerCase{"open_playlist_item", [](ControllerRig& r) { r.controller.open_playlist_item(0); }, true},
        DeadWorkerCase{"open_pdf", [](ControllerRig& r) { r.controller.open_pdf(r.controller.playlist[0]); }, true},
        DeadWorkerCase{"request_prefetch_stops_at_the_first_page",
                       [](ControllerRig& r) {
                           // A loaded document of ten pages is faked by hand, since no worker is
                           // left to answer an open.
                           r.controller.page_count = 10;
                           r.controller.loaded = true;
                           r.controller.request_prefetch();
                           // Put back because the shared test body expects loaded to be false in
                           // every case.
                           r.controller.loaded = false;
                       },
                       true},
        DeadWorkerCase{"request_page_text_is_silent", [](ControllerRig& r) { r.controller.request_page_text(0); },
                       false},
        DeadWorkerCase{"close_document_is_silent", [](ControllerRig& r) { r.controller.close_document(); }, false},
        DeadWorkerCase{"close_and_clear_playlist_is_silent",
                       [](ControllerRig& r) { r.controller.close_and_clear_playlist(); }, false},
        DeadWorkerCase{"poll_with_nothing_pending_is_silent", [](ControllerRig&) {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Here the requests go out while the worker's ends still exist, so the controller can learn of the
// loss only from the poll.
TEST(DeadWorker, EndingWithALoadInFlightEndsTheLoad) {
    ControllerRig rig;
    auto& c = rig.controller;
    c.open_pdf(rig.pdf("a.pdf"));
    c.request_page_text(2);
    ASSERT_TRUE(c.load_started);
    rig.commands.reset();
    rig.results.reset();
    rig.controller.poll_worker_results([&] { ++rig.repaints; });
    EXPECT_FALSE(c.load_started);
    EXPECT_TRUE(c.pending_texts.empty());
    EXPECT_EQ(c.status, WORKER_DISCONNECTED_TEXT);
    EXPECT_EQ(rig.repaints, 1);
    rig.controller.poll_worker_results([&] { ++rig.repaints; });
    EXPECT_EQ(rig.repaints, 1);  // said once, not every frame
}

// Polls like the per-frame update until `done` holds or a few seconds pass.
bool poll_until(Controller& c, const std::function<bool()>& done) {
    // The limit only bounds a wait whose condition never comes; otherwise the function returns
    // right after the poll that meets it. steady_clock keeps the wait independent of changes to
    // the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        c.poll_worker_results({});
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TEST(DeadWorker, BindFailureIsShownAndLaterOpensFail) {
    auto log = std::make_shared<test::FakeEngineLog>();
    test::WorkerRun run([log](bool) {
        return std::make_unique<test::FakePdfEngine>(test::FakeEngineScript{"Failed to bind to PDFium", {}, {}}, log);
    });
    test::ScratchDir scratch;
    const auto pdf = scratch.write("a.pdf", "%PDF").string();
    Controller c(std::move(run.commands), std::move(run.results), 800, test::state_in(scratch.path() / "state"));
    // Joining first means that whatever the worker sent is already queued, so one poll is enough.
    // The worker's own message must be shown then, not the general disconnected text.
    run.thread.join();  // the worker has failed to bind and ended
    c.poll_worker_results({});
    EXPECT_EQ(c.status, "Failed to bind to PDFium");

    c.open_pdf(pdf);
    EXPECT_EQ(c.status, WORKER_DISCONNECTED_TEXT);
    EXPECT_FALSE(c.load_started);
    EXPECT_FALSE(c.loaded);
}

TEST(DeadWorker, WorkerThreadFailureEndsTheLoadAndLaterSendsFail) {
    std::vector<std::string> failures;
    // Installed before the worker starts, so its exception cannot come before the hook is in
    // place.
    platform::set_failure_hook([&](const std::string& d) { failures.push_back(d); });

    auto log = std::make_shared<test::FakeEngineLog>();
    test::FakeEngineScript script{std::nullopt, {}, [](std::uint64_t page) {
                                      if (page == 1) throw std::runtime_error("engine blew up");
                                  }};
    test::ScratchDir scratch;
    const auto pdf = scratch.write("a.pdf", "%PDF").string();
    // The test asks for no page itself: page 1, where the engine throws, is reached through the
    // controller's own requests after the open, so the document needs more than one page.
    script.documents[pdf] = 10;
    // Started once script holds its document, because the factory reads script by reference.
    test::WorkerRun run([&](bool) { return std::make_unique<test::FakePdfEngine>(script, log); });
    Controller c(std::move(run.commands), std::move(run.results), 800, test::state_in(scratch.path() / "state"));
    c.open_pdf(pdf);
    ASSERT_TRUE(poll_until(c, [&] { return c.status.has_value(); }));
    // Joined before failures and the log are read, so the worker can no longer add to them.
    run.thread.join();
    platform::set_failure_hook(nullptr);

    // What was answered before the failure stays: the document remains loaded with page 0 cached,
    // and only the unanswered requests are dropped.
    EXPECT_TRUE(c.loaded);
    EXPECT_TRUE(c.page_cache.contains(0));  // answered before the failure
    EXPECT_EQ(c.status, WORKER_DISCONNECTED_TEXT);
    EXPECT_TRUE(c.pending_renders.empty() && c.pending_texts.empty());
    EXPECT_FALSE(c.load_started);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("engine blew up"), std::string::npos);
    // The exception must not skip the engine's cleanup, so its release is the last thing logged.
    EXPECT_EQ(log->snapshot().back(), "release");

    // Cleared so that the text found next must come from the second open and not from the earlier
    // poll.
    c.status.reset();
    c.open_pdf(pdf);
    EXPECT_EQ(c.status, WORKER_DISCONNECTED_TEXT);
    EXPECT_FALSE(c.load_started);
}

}  // namespace
}  // namespace pralune
