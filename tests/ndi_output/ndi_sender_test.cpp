#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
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
        unsetenv("PRALUNE_STANDIN_NDI_CREATE_DELAY_MS");
        standin().reset();
    }
    void TearDown() override {
        unsetenv("PRALUNE_STANDIN_NDI_FAIL");
        unsetenv("PRALUNE_STANDIN_NDI_CREATE_DELAY_MS");
    }
    static const NdiStandin& standin() { return NdiStandin::get(); }

    static NdiSender start(std::uint32_t w, std::uint32_t h, std::uint32_t fps, std::string name = "Pralune (Audience)") {
        auto sender = NdiSender::start({std::move(name), w, h, fps});
        if (!sender) ADD_FAILURE() << sender.error();
        return std::move(*sender);
    }
};

TEST_F(NdiSenderTest, SendsTheBlackStartPictureAtTheFeedRateWithTheRecordFields) {
    std::chrono::duration<double> running;
    {
        NdiSender sender = start(64, 36, 30);
        const auto started = Clock::now();
        ASSERT_TRUE(standin().wait_for_frame([](auto&, auto& px) { return test::all_pixels_are(px, 0, 0, 0, 255); }));
        std::this_thread::sleep_for(1s);
        running = Clock::now() - started;
    }
    const StandinNdiCounts counts = standin().counts();
    EXPECT_EQ(counts.creates, 1u);
    EXPECT_EQ(counts.destroys, 1u);
    // A busy machine wakes the sender late, which only ever stretches the gaps; half the
    // rate (66.7 ms gaps) or twice the rate must still fail.
    const double expected_frames = running.count() * 30.0;
    EXPECT_GE(counts.frames, expected_frames * 0.55);
    EXPECT_LE(counts.frames, expected_frames + 2);
    // One tally poll per tick, without waiting, with a cleared record.
    EXPECT_EQ(counts.tally_polls, counts.frames);
    EXPECT_EQ(counts.last_tally_timeout_ms, 0u);
    EXPECT_TRUE(counts.tally_record_came_cleared);

    const auto frames = standin().recent_frames(64);
    ASSERT_GE(frames.size(), 10u);
    std::vector<double> gaps_ms;
    for (std::size_t i = 1; i < frames.size(); ++i) gaps_ms.push_back((frames[i].received_ns - frames[i - 1].received_ns) / 1e6);
    std::nth_element(gaps_ms.begin(), gaps_ms.begin() + gaps_ms.size() / 2, gaps_ms.end());
    const double median_gap_ms = gaps_ms[gaps_ms.size() / 2];
    EXPECT_GE(median_gap_ms, 1000.0 / 30 - 5);
    EXPECT_LE(median_gap_ms, 1000.0 / 30 * 1.5);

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

// At one frame per second a page turn would wait up to a second for the next tick. A
// picture written just as a tick falls due goes out with that tick, so a few pictures are
// tried: each one waited for the tick would come a whole period after the frame before.
TEST_F(NdiSenderTest, ANewPictureIsSentAtOnceNotAtTheNextTick) {
    NdiSender sender = start(16, 8, 1);
    ASSERT_TRUE(standin().wait_for_frame([](auto&, auto& px) { return test::all_pixels_are(px, 0, 0, 0, 255); }));
    std::vector<std::int64_t> gaps_ns;
    for (bool white : {true, false, true}) {
        ASSERT_TRUE(sender.send_solid(white).has_value());
        const std::uint8_t v = white ? 255 : 0;
        ASSERT_TRUE(standin().wait_for_frame([&](auto&, auto& px) { return test::all_pixels_are(px, v, v, v, 255); }, 5s));
        const auto frames = standin().recent_frames(2);
        ASSERT_EQ(frames.size(), 2u);
        gaps_ns.push_back(frames[1].received_ns - frames[0].received_ns);
    }
    EXPECT_LT(*std::min_element(gaps_ns.begin(), gaps_ns.end()), 1'000'000'000) << "sent before the tick a second on";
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

TEST_F(NdiSenderTest, StopAtOneFramePerSecondReturnsWithinASecond) {
    auto sender = std::make_unique<NdiSender>(start(16, 8, 1));
    ASSERT_TRUE(standin().wait_for_frame([](auto&, auto&) { return true; }));
    const auto asked = Clock::now();
    sender.reset();
    EXPECT_LT(Clock::now() - asked, 1800ms) << "one tick at most, not two";
    EXPECT_EQ(standin().counts().destroys, 1u);
}

TEST_F(NdiSenderTest, SlowSenderCreationTimesOutAfterTheWorkerEnded) {
    setenv("PRALUNE_STANDIN_NDI_CREATE_DELAY_MS", "2500", 1);
    const auto asked = Clock::now();
    const auto sender = NdiSender::start({"Pralune (Audience)", 64, 36, 30});
    const auto waited = Clock::now() - asked;
    ASSERT_FALSE(sender.has_value());
    EXPECT_EQ(sender.error(), "NDI: timeout ao iniciar sender");
    // Start gave up at 2 s but returned only once the worker had created, destroyed and ended.
    EXPECT_GE(waited, 2500ms);
    EXPECT_LT(waited, 4000ms);
    const StandinNdiCounts counts = standin().counts();
    EXPECT_EQ(counts.creates, 1u);
    EXPECT_EQ(counts.destroys, 1u);
    EXPECT_EQ(counts.frames, 0u);
}

TEST_F(NdiSenderTest, RefusedSenderCreationLeavesNothingRunning) {
    setenv("PRALUNE_STANDIN_NDI_FAIL", "create", 1);
    const auto asked = Clock::now();
    const auto sender = NdiSender::start({"Pralune (Presenter)", 64, 36, 30});
    ASSERT_FALSE(sender.has_value());
    EXPECT_EQ(sender.error(), "NDI: falha ao criar sender: SendCreateError");
    EXPECT_LT(Clock::now() - asked, 1500ms) << "no wait for the 2 s start timeout";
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
