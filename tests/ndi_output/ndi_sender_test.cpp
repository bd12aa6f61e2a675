#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <expected>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ndi_output/ndi_runtime.h"
#include "ndi_output/ndi_sender.h"
#include "ndi_standin.h"
#include "support/paced_sends.h"

namespace pralune {
namespace {

using namespace std::chrono_literals;
using test::NdiStandin;
using Clock = std::chrono::steady_clock;

class NdiSenderTest : public testing::Test {
protected:
    void SetUp() override {
        unsetenv("PRALUNE_STANDIN_NDI_FAIL");
        standin().reset();
    }
    void TearDown() override { unsetenv("PRALUNE_STANDIN_NDI_FAIL"); }
    static const NdiStandin& standin() { return NdiStandin::get(); }

    static NdiSender start(std::uint32_t w, std::uint32_t h, std::uint32_t fps, std::string name = "Pralune (Audience)",
                           NdiSenderTimes times = {}) {
        auto sender = NdiSender::start({std::move(name), w, h, fps}, times);
        if (!sender) ADD_FAILURE() << sender.error();
        return std::move(*sender);
    }
};

// A repeat a minute away: a sender that waits for it misses a test's deadline by far.
constexpr NdiSenderTimes kMinuteRepeats{.repeat_period = std::chrono::minutes(1)};
// Well inside that minute however loaded the machine.
constexpr auto kDeadline = 20s;

// Runs `work` on a thread of its own; false when it has not finished by `deadline` (it is
// waited for all the same).
bool finishes_within(std::chrono::seconds deadline, std::function<void()> work) {
    auto done = std::async(std::launch::async, std::move(work));
    return done.wait_for(deadline) == std::future_status::ready;
}

TEST_F(NdiSenderTest, SendsTheBlackStartPictureAtTheFeedRateWithTheRecordFields) {
    std::optional<std::size_t> in_a_second;
    const auto started = Clock::now();
    {
        NdiSender sender = start(64, 36, 30);
        ASSERT_TRUE(standin().wait_for_frame([](auto&, auto& px) { return test::all_pixels_are(px, 0, 0, 0, 255); }));
        // A second that the machine left the sender alone for. Half the rate (66.7 ms
        // gaps) or twice the rate never gives one. The stand-in keeps the newest 512 (17 s).
        for (const auto asked = Clock::now(); !in_a_second && Clock::now() - asked < 30s;) {
            std::this_thread::sleep_for(100ms);
            std::vector<std::int64_t> times;
            for (const auto& f : standin().recent_frames(512)) times.push_back(f.received_ns);
            in_a_second = test::sends_in_window(times, 1s, 1'000'000'000ns / 30, test::PacedWindow::Steady);
        }
    }
    const std::chrono::duration<double> running = Clock::now() - started;
    ASSERT_TRUE(in_a_second) << "no steady second of frames at 30 a second came";
    EXPECT_NEAR(static_cast<double>(*in_a_second), 30.0, 2.0);
    const StandinNdiCounts counts = standin().counts();
    EXPECT_EQ(counts.creates, 1u);
    EXPECT_EQ(counts.destroys, 1u);
    // A busy machine wakes the sender late, which only ever stretches the gaps: never more
    // frames than the whole run had room for.
    EXPECT_LE(counts.frames, running.count() * 30.0 + 2);
    // One tally poll per tick, without waiting, with a cleared record.
    EXPECT_EQ(counts.tally_polls, counts.frames);
    EXPECT_EQ(counts.last_tally_timeout_ms, 0u);
    EXPECT_TRUE(counts.tally_record_came_cleared);

    const auto frames = standin().recent_frames(1);
    ASSERT_EQ(frames.size(), 1u);
    const StandinNdiFrame& f = frames.back();
    EXPECT_EQ(f.width, 64);
    EXPECT_EQ(f.height, 36);
    EXPECT_EQ(f.fourcc, 0x58524742u);  // "BGRX"
    EXPECT_EQ(f.rate_numerator, 30);
    EXPECT_EQ(f.rate_denominator, 1);
    EXPECT_EQ(f.aspect, 64.0f / 36.0f);
    EXPECT_EQ(f.frame_format, 1);
    EXPECT_EQ(f.timecode, 0);
    EXPECT_FALSE(f.data_null);
    EXPECT_EQ(f.line_stride, 64 * 4);
    EXPECT_TRUE(f.metadata_null);
    EXPECT_EQ(f.timestamp, INT64_MAX);

    StandinNdiCreate create{};
    ASSERT_TRUE(standin().last_create(create));
    EXPECT_STREQ(create.name, "Pralune (Audience)");
    EXPECT_TRUE(create.groups_null);
    EXPECT_FALSE(create.clock_video);
    EXPECT_FALSE(create.clock_audio);
}

// Each repeat is due a period after the previous deadline, not after the late wake that
// sent it: lateness that adds up on every period (57.7 a second at 60) fails.
TEST_F(NdiSenderTest, SixtyFramesASecondSendOneHundredEightyInThreeSeconds) {
    NdiSender sender = start(64, 36, 60);
    // The stand-in keeps the newest 512 (8.5 s); a machine that never leaves the sender
    // alone for 3 s in 8 s is judged with its stalls forgiven.
    std::optional<std::size_t> sent;
    for (const auto started = Clock::now(); !sent && Clock::now() - started < 30s;) {
        std::this_thread::sleep_for(100ms);
        std::vector<std::int64_t> times;
        for (const auto& f : standin().recent_frames(512)) times.push_back(f.received_ns);
        const bool patience_left = Clock::now() - started < 8s;
        sent = test::sends_in_window(times, 3s, 1'000'000'000ns / 60,
                                     patience_left ? test::PacedWindow::Steady : test::PacedWindow::StallsForgiven);
    }
    ASSERT_TRUE(sent) << "no 3 s of frames came";
    EXPECT_NEAR(static_cast<double>(*sent), 180.0, 2.0);
}

TEST_F(NdiSenderTest, NormalisesTheAskedFormat) {
    struct Case {
        std::uint32_t w, h, fps;
        std::int32_t want_w, want_h, want_fps;
    };
    for (const Case c : {Case{1, 1, 0, 2, 2, 1}, Case{1921, 1081, 240, 1920, 1081, 120}}) {
        standin().reset();
        NdiSender sender = start(c.w, c.h, c.fps);
        StandinNdiFrame got{};
        EXPECT_TRUE(standin().wait_for_frame([&](const StandinNdiFrame& f, auto&) {
            got = f;
            return true;
        }));
        EXPECT_EQ(got.width, c.want_w);
        EXPECT_EQ(got.height, c.want_h);
        EXPECT_EQ(got.rate_numerator, c.want_fps);
        EXPECT_EQ(got.line_stride, c.want_w * 4);
        std::lock_guard lock(sender.slot()->mutex);
        EXPECT_EQ(sender.slot()->pixels.size(), std::size_t(c.want_w) * c.want_h * 4);
        EXPECT_EQ(sender.slot()->generation, 0u);
    }
}

TEST_F(NdiSenderTest, ANameHoldingANulIsCutThere) {
    NdiSender sender = start(16, 8, 60, std::string("Pralune\0 (Audience)", 18));
    StandinNdiCreate create{};
    ASSERT_TRUE(standin().last_create(create));
    EXPECT_STREQ(create.name, "Pralune");
    EXPECT_TRUE(standin().wait_for_frame([](auto&, auto&) { return true; }));
}

TEST_F(NdiSenderTest, DeliversTheLetterboxedPageInBgrxWithTheRedOverlay) {
    NdiSender sender = start(64, 36, 60);
    // 32 x 18 page shown at twice its size: feed pixel (x, y) is page pixel (x / 2, y / 2).
    PageImage page;
    page.width = 32;
    page.height = 18;
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 32; ++x) {
            page.pixels.insert(page.pixels.end(), {static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 8), 100, 128});
        }
    }
    const std::vector<PenStroke> strokes{PenStroke{{{0.0f, 0.0f}, {0.0f, 0.0f}}}};
    ASSERT_TRUE(sender.send_frame(page, strokes, SlidePoint{0.5f, 0.5f}).has_value());

    std::vector<std::uint8_t> expected;
    for (int y = 0; y < 36; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool pen = x * x + y * y <= 9;
            const bool laser = (x - 32) * (x - 32) + (y - 18) * (y - 18) <= 64;
            if (pen || laser) {
                expected.insert(expected.end(), {0, 0, 255, 255});
            } else {
                expected.insert(expected.end(), {100, static_cast<std::uint8_t>(y / 2 * 8), static_cast<std::uint8_t>(x / 2 * 8), 255});
            }
        }
    }
    EXPECT_TRUE(standin().wait_for_frame([&](auto&, const std::vector<std::uint8_t>& px) { return px == expected; }));
    std::lock_guard lock(sender.slot()->mutex);
    EXPECT_EQ(sender.slot()->generation, 1u);
}

TEST_F(NdiSenderTest, RefusesAPageWithTooFewPixelsAndKeepsThePicture) {
    NdiSender sender = start(16, 8, 60);
    ASSERT_TRUE(sender.send_solid(true).has_value());
    PageImage page;
    page.width = 4;
    page.height = 4;
    page.pixels.assign(15 * 4, 9);
    const auto sent = sender.send_frame(page, {}, std::nullopt);
    ASSERT_FALSE(sent.has_value());
    EXPECT_EQ(sent.error(), "NDI: frame inválido");
    std::lock_guard lock(sender.slot()->mutex);
    EXPECT_EQ(sender.slot()->generation, 1u);
    EXPECT_TRUE(test::all_pixels_are(sender.slot()->pixels, 255, 255, 255, 255));
}

TEST_F(NdiSenderTest, SolidPicturesAndConfigure) {
    NdiSender sender = start(16, 8, 60);
    const auto generation = [&] {
        std::lock_guard lock(sender.slot()->mutex);
        return sender.slot()->generation;
    };
    ASSERT_TRUE(sender.send_solid(true).has_value());
    EXPECT_TRUE(standin().wait_for_frame([](auto&, auto& px) { return test::all_pixels_are(px, 255, 255, 255, 255); }));
    ASSERT_TRUE(sender.send_solid(false).has_value());
    EXPECT_TRUE(standin().wait_for_frame([](auto&, auto& px) { return test::all_pixels_are(px, 0, 0, 0, 255); }));
    ASSERT_TRUE(sender.send_solid(true).has_value());
    EXPECT_EQ(generation(), 3u);

    // Same normalised size (17 becomes 16): the picture stays, the rate changes.
    ASSERT_TRUE(sender.configure({"ignored", 17, 8, 25}).has_value());
    EXPECT_EQ(generation(), 4u);
    EXPECT_TRUE(standin().wait_for_frame([](const StandinNdiFrame& f, auto& px) {
        return f.rate_numerator == 25 && f.width == 16 && test::all_pixels_are(px, 255, 255, 255, 255);
    }));
    // Another size: opaque black of the new size.
    ASSERT_TRUE(sender.configure({"ignored", 20, 10, 25}).has_value());
    EXPECT_EQ(generation(), 5u);
    EXPECT_TRUE(standin().wait_for_frame([](const StandinNdiFrame& f, auto& px) {
        return f.width == 20 && f.height == 10 && px.size() == 20 * 10 * 4 && test::all_pixels_are(px, 0, 0, 0, 255);
    }));
}

// A page turn does not wait for the next repeat: with repeats a minute apart, each new
// picture still comes.
TEST_F(NdiSenderTest, ANewPictureIsSentAtOnceNotAtTheNextTick) {
    NdiSender sender = start(16, 8, 1, "Pralune (Audience)", kMinuteRepeats);
    ASSERT_TRUE(standin().wait_for_frame([](auto&, auto& px) { return test::all_pixels_are(px, 0, 0, 0, 255); }));
    for (bool white : {true, false, true}) {
        ASSERT_TRUE(sender.send_solid(white).has_value());
        const std::uint8_t v = white ? 255 : 0;
        ASSERT_TRUE(standin().wait_for_frame([&](auto&, auto& px) { return test::all_pixels_are(px, v, v, v, 255); },
                                             kDeadline))
            << "waited for the next repeat";
    }
    EXPECT_EQ(standin().counts().frames, 4u) << "one send per picture, no repeat due yet";
}

TEST_F(NdiSenderTest, TallyReportedByTheRuntimeShowsInTally) {
    NdiSender sender = start(16, 8, 60);
    EXPECT_EQ(sender.tally(), (NdiTally{false, false}));
    const auto reads_within = [&](NdiTally want) {
        const auto deadline = Clock::now() + 2s;
        while (Clock::now() < deadline) {
            if (sender.tally() == want) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    };
    standin().set_tally(true, false);
    EXPECT_TRUE(reads_within({true, false}));
    standin().set_tally(false, true);
    EXPECT_TRUE(reads_within({false, true}));
}

// Stop wakes the worker waiting for its next repeat instead of waiting with it.
TEST_F(NdiSenderTest, StopDoesNotWaitForTheNextRepeat) {
    auto sender = std::make_unique<NdiSender>(start(16, 8, 1, "Pralune (Audience)", kMinuteRepeats));
    ASSERT_TRUE(standin().wait_for_frame([](auto&, auto&) { return true; }));
    EXPECT_TRUE(finishes_within(kDeadline, [&] { sender.reset(); })) << "stop waited for the repeat a minute on";
    const StandinNdiCounts counts = standin().counts();
    EXPECT_EQ(counts.destroys, 1u);
    EXPECT_EQ(counts.frames, 1u);
}

TEST_F(NdiSenderTest, SlowSenderCreationTimesOutAfterTheWorkerEnded) {
    // The runtime holds the creation until the test lifts the hold, so start gives up while
    // the worker is still creating. A hold lifted before start gave up (start stalled by a
    // loaded machine) hands start its sender; that round is asked again with a longer hold.
    struct Outcome {
        std::expected<NdiSender, std::string> sender;
        StandinNdiCounts at_return;  // what the runtime had seen when start returned
    };
    const auto creation_held = [&] {
        for (const auto deadline = Clock::now() + kDeadline; Clock::now() < deadline;) {
            if (standin().counts().held_creates == 1) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    };
    constexpr int kRounds = 7;  // holds of 0.4 s to 25.6 s
    for (int round = 0; round < kRounds; ++round) {
        const auto hold = 400ms * (1 << round);
        standin().reset();
        standin().hold_creation(true);
        auto started = std::async(std::launch::async, [] {
            auto sender = NdiSender::start({"Pralune (Audience)", 64, 36, 30}, {.start_wait = 100ms, .repeat_period = std::nullopt});
            return Outcome{std::move(sender), NdiStandin::get().counts()};
        });
        // Lifted on every way out, before `started` waits for start to return.
        struct LiftOnExit {
            ~LiftOnExit() { NdiStandin::get().hold_creation(false); }
        } lift_on_exit;
        ASSERT_TRUE(creation_held()) << "the worker never asked the runtime for its sender";
        const bool returned_while_held = started.wait_for(hold) == std::future_status::ready;
        standin().hold_creation(false);
        const Outcome outcome = started.get();
        if (outcome.sender) continue;
        ASSERT_FALSE(returned_while_held) << "start returned while the worker was still creating its sender";
        EXPECT_EQ(outcome.sender.error(), "NDI: timeout ao iniciar sender");
        // Start gave up, but returned only once the worker had created, destroyed and ended.
        EXPECT_EQ(outcome.at_return.creates, 1u);
        EXPECT_EQ(outcome.at_return.destroys, 1u);
        EXPECT_EQ(outcome.at_return.frames, 0u);
        return;
    }
    FAIL() << "start never gave up: each of " << kRounds << " held creations handed it its sender";
}

TEST_F(NdiSenderTest, RefusedSenderCreationLeavesNothingRunning) {
    setenv("PRALUNE_STANDIN_NDI_FAIL", "create", 1);
    std::optional<std::expected<NdiSender, std::string>> sender;
    EXPECT_TRUE(finishes_within(kDeadline, [&] {
        sender = NdiSender::start({"Pralune (Presenter)", 64, 36, 30}, {.start_wait = std::chrono::minutes(1), .repeat_period = std::nullopt});
    })) << "start waited out its timeout";
    ASSERT_TRUE(sender);
    ASSERT_FALSE(sender->has_value());
    EXPECT_EQ(sender->error(), "NDI: falha ao criar sender: SendCreateError");
    std::this_thread::sleep_for(100ms);
    const StandinNdiCounts counts = standin().counts();
    EXPECT_EQ(counts.creates, 0u);
    EXPECT_EQ(counts.destroys, 0u);
    EXPECT_EQ(counts.frames, 0u);
}

TEST(NdiRuntimeFiles, StandardSearchThenBesideTheProgram) {
    const auto files = default_ndi_runtime_files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], "libndi.so.6");
    EXPECT_EQ(files[1], std::string(PRALUNE_BUILD_DIR) + "/tests/libndi.so.6");
}

}  // namespace
}  // namespace pralune
