/*
 * Runs the render worker on its own thread and checks both what it answers and which engine calls
 * it makes. Commands go in through one channel and results come back through another; the tests
 * compare them as one-line descriptions, while a shared log shows the engine's side from bind to
 * release. Most tests use a scripted fake engine, so failures and blocking can be arranged
 * exactly. The last one drives PDFium over a PDF it writes itself.
 */
#include "render_engine/render_worker.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/threads.h"
#include "render_engine/pdfium_engine.h"
#include "support/fake_pdf_engine.h"
#include "support/pdf_writer.h"
#include "support/pdfium_for_tests.h"
#include "support/render_text.h"
#include "support/temp_folder.h"
#include "support/worker_run.h"

namespace pralune {
namespace {

using test::FakeEngineLog;
using test::FakeEngineScript;
using test::FakePdfEngine;
namespace cmd = render_command;

// No bind error, and two documents with their page counts: a.pdf has pages 0 to 4 and b.pdf 0 to
// 2. Opening another name fails.
const FakeEngineScript TWO_DOCUMENTS{std::nullopt, {{"a.pdf", 5}, {"b.pdf", 3}}, {}};

// A worker over a fake engine whose calls go to `log`.
struct FakeWorker {
    // Must stay declared before `run`: members are initialised in this order, and the factory
    // given to `run` copies this pointer.
    std::shared_ptr<FakeEngineLog> log = std::make_shared<FakeEngineLog>();
    test::WorkerRun run;

    // The factory shares the log with the engine, so calls can still be read after the engine is
    // gone.
    explicit FakeWorker(FakeEngineScript script)
        : run([script = std::move(script), log = log](bool) { return std::make_unique<FakePdfEngine>(script, log); }) {}
};

// One row of the table below. `name` becomes part of the test name, so it may hold only letters,
// digits and underscores.
struct WorkerCase {
    const char* name;
    FakeEngineScript script;
    std::vector<RenderCommand> commands;
    std::vector<std::string> results;
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const WorkerCase& c, std::ostream* out) { *out << c.name; }

class RenderWorkerSequence : public ::testing::TestWithParam<WorkerCase> {};

TEST_P(RenderWorkerSequence, AnswersEachCommandOnceInOrder) {
    const auto& c = GetParam();
    FakeWorker worker(c.script);
    EXPECT_EQ(worker.run.serve_described(c.commands), c.results);
    // The engine must be released last in every case, a failed bind included.
    EXPECT_EQ(worker.log->snapshot().back(), "release");
}

std::vector<RenderCommand> ten_renders() {
    std::vector<RenderCommand> commands{cmd::OpenDocument{"a.pdf", 1}};
    // Each page gets its own width, so a result out of order or paired with the wrong command
    // shows in the text.
    for (std::uint64_t p = 0; p < 10; ++p) commands.push_back(cmd::RenderPage{1, p, 100 + p});
    return commands;
}

std::vector<std::string> ten_rendered() {
    std::vector<std::string> results{"Opened g1 n5"};
    for (std::uint64_t p = 0; p < 10; ++p) {
        const auto w = std::to_string(100 + p);
        // Page 3 gives "Rendered g1 p3 w103 103x5"; page 7 is past the fifth page and gives
        // "Failed 'Could not render page 7' g1".
        results.push_back(p < 5 ? "Rendered g1 p" + std::to_string(p) + " w" + w + " " + w + "x5"
                                : "Failed 'Could not render page " + std::to_string(p) + "' g1");
    }
    return results;
}

// Results echo the generation of their own command, and "g-" stands where the failure belongs to
// no command. In the reopen case the render of generation 7 still draws a.pdf, opened as 6,
// because b.pdf is opened only afterwards. In the width case 4294967296 + 960 is reported whole as
// w4294968256, while the image is 960 wide.
INSTANTIATE_TEST_SUITE_P(
    Commands, RenderWorkerSequence,
    ::testing::Values(
        WorkerCase{"bind_failure_ends_without_serving",
                   {"Failed to bind to PDFium", {{"a.pdf", 5}}, {}},
                   {cmd::OpenDocument{"a.pdf", 1}, cmd::RenderPage{1, 0, 1920}},
                   {"Failed 'Failed to bind to PDFium' g-"}},
        WorkerCase{"open_failure_then_render_failure_keep_the_generation",
                   TWO_DOCUMENTS,
                   {cmd::OpenDocument{"missing.pdf", 3}, cmd::RenderPage{3, 0, 1920}},
                   {"Failed 'cannot open missing.pdf' g3", "Failed 'Could not render page 0' g3"}},
        WorkerCase{"close_with_nothing_open",
                   TWO_DOCUMENTS,
                   {cmd::CloseDocument{5}},
                   {"Closed g5"}},
        WorkerCase{"render_before_reopen_shows_the_old_document",
                   TWO_DOCUMENTS,
                   {cmd::OpenDocument{"a.pdf", 6}, cmd::RenderPage{7, 2, 1920}, cmd::OpenDocument{"b.pdf", 8},
                    cmd::ExtractText{8, 1}, cmd::ExtractText{8, 3}},
                   {"Opened g6 n5", "Rendered g7 p2 w1920 1920x5", "Opened g8 n3",
                    "PageText g8 p1 'text of page 1'", "Failed 'Could not extract text from page 3' g8"}},
        WorkerCase{"width_reaches_the_engine_as_its_low_32_bits",
                   TWO_DOCUMENTS,
                   {cmd::OpenDocument{"a.pdf", 1}, cmd::RenderPage{1, 0, (1ULL << 32) + 960}},
                   {"Opened g1 n5", "Rendered g1 p0 w4294968256 960x5"}},
        WorkerCase{"ten_renders_give_ten_results_in_order", TWO_DOCUMENTS, ten_renders(), ten_rendered()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RenderWorker, BindFailureDropsTheCommandReceiver) {
    FakeWorker worker({"Failed to bind to PDFium", {}, {}});
    auto& run = worker.run;
    EXPECT_EQ(test::describe(run.results.recv().value()), "Failed 'Failed to bind to PDFium' g-");
    // Once the thread has ended its receiver is gone, so the outcome of the send below does not
    // depend on timing.
    run.thread.join();
    EXPECT_FALSE(run.commands.send(cmd::CloseDocument{1}).has_value());
    EXPECT_EQ(worker.log->snapshot(), (std::vector<std::string>{"bind", "release"}));
}

TEST(RenderWorker, PoisonedWorkLockAnswersWithoutCallingTheEngine) {
    FakeWorker worker(TWO_DOCUMENTS);
    try {
        // The guard is destroyed while the exception unwinds, and that is what poisons the lock;
        // an ordinary release would not.
        auto guard = worker.run.lock.lock();
        throw 1;  // a holder that failed
    } catch (int) {
    }
    const std::string poisoned = "'PDFIUM_WORK_LOCK poisoned: poisoned lock: another task failed inside'";
    EXPECT_EQ(worker.run.serve_described({cmd::OpenDocument{"a.pdf", 4}, cmd::CloseDocument{5}}),
              (std::vector<std::string>{"Failed " + poisoned + " g4", "Failed " + poisoned + " g5"}));
    // Neither the open nor the close got as far as the engine.
    EXPECT_EQ(worker.log->snapshot(), (std::vector<std::string>{"bind", "release"}));
}

TEST(RenderWorker, ControllerGoneMidRenderStillServesTheQueueThenReleases) {
    std::promise<void> gate;
    // A shared_future can be copied, which the hook needs because the script holding it is copied.
    std::shared_future<void> opened = gate.get_future().share();
    FakeEngineScript script = TWO_DOCUMENTS;
    script.on_render = [opened](std::uint64_t page) {
        if (page == 0) opened.wait();
    };
    FakeWorker worker(script);
    auto& run = worker.run;
    ASSERT_TRUE(run.commands.send(cmd::OpenDocument{"a.pdf", 1}));
    ASSERT_TRUE(run.commands.send(cmd::RenderPage{1, 0, 640}));
    ASSERT_TRUE(run.commands.send(cmd::RenderPage{1, 1, 640}));
    ASSERT_TRUE(run.commands.send(cmd::ExtractText{1, 0}));
    // Waits until page 0 is inside the engine. This relies on the fake logging a render before it
    // runs the hook.
    ASSERT_TRUE(worker.log->wait_for("render 0 640"));

    run.commands.reset();  // the controller goes away while page 0 renders
    run.results.reset();
    // Opened only after both channel ends are gone, so the result of page 0 is certain to find no
    // receiver.
    gate.set_value();
    run.thread.join();
    // Commands queued before the sender went away still run, although nobody can receive their
    // results.
    EXPECT_EQ(worker.log->snapshot(), (std::vector<std::string>{"bind", "open a.pdf", "render 0 640", "render 1 640",
                                                             "text 0", "release"}));
}

TEST(RenderWorker, RealEngineOpensRendersAndExtractsText) {
    test::TempFolder folder;
    const auto path = (folder / "deck.pdf").string();
    const auto page_with = [](double width, double height, std::string line) {
        test::PdfPage page;
        page.width = width;
        page.height = height;
        page.lines = {std::move(line)};
        return page;
    };
    ASSERT_TRUE(test::write_pdf(path, {{page_with(test::A4_WIDTH, test::A4_HEIGHT, "Abertura"),
                                        page_with(612, 792, "Segunda pagina")},
                                       std::nullopt}));
    test::WorkerRun run([](bool) { return std::make_unique<PdfiumEngine>(test::build_folder_pdfium()); }, true);
    const auto results = run.serve({cmd::OpenDocument{path, 1}, cmd::RenderPage{1, 0, 960}, cmd::ExtractText{1, 1},
                                    cmd::RenderPage{1, 2, 960}, cmd::CloseDocument{1}});
    // Fatal on a mismatch, since the lines below index into the results.
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(test::describe(results[0]), "Opened g1 n2");
    // The height follows the A4 ratio: 960 * 297 / 210 is about 1357.7, which comes out as 1358.
    EXPECT_EQ(test::describe(results[1]), "Rendered g1 p0 w960 960x1358");
    const auto& page = std::get<render_result::PageRendered>(results[1]).image;
    ASSERT_EQ(page->pixels.size(), 960u * 1358u * 4u);
    EXPECT_EQ(page->pixels[0], 255);  // white paper, opaque
    EXPECT_EQ(page->pixels[3], 255);
    const auto& text = std::get<render_result::PageText>(results[2]);
    EXPECT_EQ(text.page, 1u);
    EXPECT_NE(text.text.find("Segunda pagina"), std::string::npos) << text.text;
    // The document has pages 0 and 1 only; the failure leaves the worker able to answer the close
    // that follows.
    EXPECT_EQ(test::describe(results[3]), "Failed 'Could not render page 2' g1");
    EXPECT_EQ(test::describe(results[4]), "Closed g1");
}

}  // namespace
}  // namespace pralune
