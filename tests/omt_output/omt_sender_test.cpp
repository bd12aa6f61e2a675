#include "omt_output/omt_sender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

#include "fake_announcer.h"
#include "omt_output/omt_feed_sender.h"
#include "omt_output/omt_wire.h"
#include "outputs/feed_driver.h"
#include "platform/program_path.h"
#include "platform/tcp_socket.h"
#include "support/omt_test_receiver.h"
#include "support/paced_sends.h"
#include "support/temp_folder.h"
#include "vmx_standin.h"

namespace pralune {
namespace {

using namespace std::chrono_literals;
using test::OmtTestReceiver;
using Clock = std::chrono::steady_clock;

constexpr const char* BUSY = "OMT: fila de frames ocupada";

// The log is held here as well as by the announcer factory, so a test can read it whatever the
// worker does. Members are destroyed in reverse order, so the sender goes before this reference.
struct Running {
    std::shared_ptr<test::FakeAnnouncements> announcements;
    OmtSender sender;
    std::uint16_t port = 0;
};

// Returns without waiting for a port, so port stays 0 until port_of is called. With with_codec
// false the candidate list is left unset and the sender falls back on its own search for the
// library.
Running start(OmtSenderConfig config, OmtLimits limits = {}, bool with_codec = true) {
    auto log = std::make_shared<test::FakeAnnouncements>();
    OmtSenderHooks hooks;
    if (with_codec) hooks.vmx_candidates = std::vector<std::string>{test::standin_vmx_path()};
    hooks.announce.announcer = test::fake_announcer_factory(log);
    hooks.limits = limits;
    Running r{log, OmtSender::start(std::move(config), std::move(hooks)), 0};
    return r;
}

// Blocks until the worker announces, since a configured port of 0 leaves the real number unknown
// until then. A failed wait gives 0 and marks the test failed without stopping it.
std::uint16_t port_of(Running& r) {
    r.port = r.announcements->wait_for_port().value_or(0);
    EXPECT_NE(r.port, 0) << "the worker never announced its port";
    return r.port;
}

// Polls, because an error can appear after the start or offer that caused it has already returned.
// Gives nullopt when the time runs out.
std::optional<std::string> wait_for_error(const OmtSender& sender, std::chrono::milliseconds timeout = 3s) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (auto e = sender.last_error()) return e;
        std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
}

OmtTestReceiver connect_subscribed(std::uint16_t port) {
    auto r = OmtTestReceiver::connect(port).value();
    EXPECT_TRUE(r.subscribe());
    return r;
}

// Compares four bytes at a time in B, G, R, X order. An empty payload, or one that is not whole
// pixels, is a mismatch, so a missing picture cannot pass for a uniform one.
bool all_pixels(const std::vector<std::uint8_t>& payload, std::array<std::uint8_t, 4> bgrx) {
    if (payload.empty() || payload.size() % 4 != 0) return false;
    for (std::size_t i = 0; i < payload.size(); i += 4) {
        if (std::memcmp(payload.data() + i, bgrx.data(), 4) != 0) return false;
    }
    return true;
}

// Offers until the worker has room again (it takes the queued message once subscribed).
bool offer_until_taken(OmtSender& sender, auto offer) {
    // The offer is called again after each refusal, so it has to be repeatable. False means no
    // offer was accepted within two seconds.
    const auto deadline = Clock::now() + 2s;
    while (Clock::now() < deadline) {
        if (offer(sender)) return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

// The cases sit on both sides of what they check: an odd width and an even one, and 719 lines
// against 720, where the colour value changes from 601 to 709. Quality 0 and 1 must reach the
// codec as different profiles and quality calls.
TEST(OmtSender, NothingBeforeASubscriptionThenPacketsOfTheLayoutAtTheFrameRate) {
    struct Case {
        std::uint32_t width, height;
        std::uint8_t quality;
        std::int32_t colour;
        const char* create;
        const char* quality_line;
    } cases[] = {
        {5, 719, 0, 601, "create 4x719 profile=133 color=601\n", "quality 35\n"},
        {2, 720, 1, 709, "create 2x720 profile=166 color=709\n", "quality 60\n"},
    };
    for (const auto& c : cases) {
        test::StandinJournal journal;
        auto run = start({"Didev", c.width, c.height, 20, 0, c.quality});
        auto receiver = OmtTestReceiver::connect(port_of(run)).value();
        ASSERT_TRUE(run.sender.send_white());
        EXPECT_FALSE(receiver.read_packet(300ms)) << "no packet before a subscription";
        EXPECT_EQ(journal.lines().find("encode"), std::string::npos) << "nothing encoded while nobody watches";

        ASSERT_TRUE(receiver.subscribe());
        std::vector<test::OmtReceivedPacket> packets;
        for (int i = 0; i < 6; ++i) {
            auto p = receiver.read_packet(2s);
            ASSERT_TRUE(p) << "packet " << i;
            packets.push_back(std::move(*p));
        }
        // An odd width loses its last column: 5 & ~1 is 4, while 2 stays 2. The sizes expected
        // below use this width.
        const std::uint32_t w = c.width & ~1u;
        const auto& first = packets[0];
        EXPECT_EQ(first.head[0], 1);
        EXPECT_EQ(first.head[1], 2);
        EXPECT_EQ(first.head[10], 0);
        EXPECT_EQ(first.head[11], 0);
        // The length counts 32 bytes on top of the pixels: 32 + 4 * 719 * 4 = 11536 in the first
        // case, 32 + 2 * 720 * 4 = 5792 in the second.
        EXPECT_EQ(first.data_length, static_cast<std::int32_t>(32 + w * c.height * 4));
        EXPECT_EQ(std::string(first.head.begin() + 16, first.head.begin() + 20), "VMX1");
        EXPECT_EQ(first.width, w);
        EXPECT_EQ(first.height, c.height);
        EXPECT_EQ(first.frame_rate_n, 20);
        EXPECT_EQ(first.frame_rate_d, 1);
        EXPECT_EQ(first.aspect_ratio, static_cast<float>(w) / static_cast<float>(c.height));
        EXPECT_EQ(first.flags, 0u);
        EXPECT_EQ(first.color_space, c.colour);
        EXPECT_TRUE(all_pixels(first.payload, {255, 255, 255, 255}));
        // Timestamps count units of 100 ns, so a period at 20 per second is 10,000,000 / 20 =
        // 500,000. The bound runs from the first packet: packets[3] may come no earlier than
        // 1,500,000 units after it, less one unit of slack.
        for (std::size_t i = 1; i < packets.size(); ++i) {
            EXPECT_EQ(packets[i].payload, first.payload) << "the same picture again";
            // Each repeat is due a period after the previous deadline: never ahead of them.
            EXPECT_GE(packets[i].timestamp, first.timestamp + i * 500'000 - 1) << "no more often than 20 per second";
        }
        const auto lines = journal.lines();
        EXPECT_NE(lines.find(c.create), std::string::npos) << lines;
        EXPECT_NE(lines.find(c.quality_line), std::string::npos) << lines;
    }
}

// Each source pixel carries its own position: red is x * 8, green is y * 8, blue is 77. A shift, a
// scaling or swapped channels would show in the single pixels read below.
TEST(OmtSender, FramesArriveFittedWithTheirOverlayOrFailWhenShort) {
    auto run = start({"Didev", 32, 32, 30, 0, 2});
    auto receiver = connect_subscribed(port_of(run));
    PageImage page;
    page.width = 32;
    page.height = 32;
    for (std::uint32_t y = 0; y < 32; ++y) {
        for (std::uint32_t x = 0; x < 32; ++x) {
            page.pixels.insert(page.pixels.end(), {static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 8), 77, 255});
        }
    }
    ASSERT_TRUE(offer_until_taken(run.sender, [&](OmtSender& s) { return s.send_frame(page, {}, SlidePoint{1.0f, 1.0f}).has_value(); }));
    auto pixel = [](const test::OmtReceivedPacket& p, int x, int y) {
        const std::uint8_t* at = p.payload.data() + (y * 32 + x) * 4;
        return std::array<std::uint8_t, 4>{at[0], at[1], at[2], at[3]};
    };
    std::optional<test::OmtReceivedPacket> frame;
    for (int i = 0; i < 50 && !frame; ++i) {
        auto p = receiver.read_packet(2s);
        ASSERT_TRUE(p);
        // The first byte of a packet pixel is blue, so 77 marks the page and other packets are
        // passed over. Pixel (0, 0) is used because the laser sits in the opposite corner.
        if (pixel(*p, 0, 0)[0] == 77) frame = std::move(p);
    }
    ASSERT_TRUE(frame);
    EXPECT_EQ(pixel(*frame, 5, 3), (std::array<std::uint8_t, 4>{77, 24, 40, 255})) << "BGRX, unchanged at the same size";
    EXPECT_EQ(pixel(*frame, 31, 31), (std::array<std::uint8_t, 4>{0, 0, 255, 255})) << "the laser, cut at the corner";
    EXPECT_EQ(pixel(*frame, 20, 20), (std::array<std::uint8_t, 4>{77, 160, 160, 255}));

    PageImage short_page;
    short_page.width = 4;
    short_page.height = 4;
    // A 4x4 page needs 64 bytes and this one has 60. The offer itself is accepted; the shortage
    // surfaces afterwards in last_error, which is why the text is waited for.
    short_page.pixels.assign(15 * 4, 9);
    ASSERT_TRUE(offer_until_taken(run.sender, [&](OmtSender& s) { return s.send_frame(short_page, {}, std::nullopt).has_value(); }));
    EXPECT_EQ(wait_for_error(run.sender), "OMT: frame inválido");
}

TEST(OmtSender, SubscriptionSplitAcrossTwoReads) {
    auto run = start({"Didev", 8, 8, 30, 0, 0});
    auto receiver = OmtTestReceiver::connect(port_of(run)).value();
    ASSERT_TRUE(run.sender.send_black());
    const auto frame = test::omt_text_frame(test::OMT_SUBSCRIBE_VIDEO);
    // The first 16 bytes are exactly the header, with all the text still to come. The sender has
    // to keep them, or the second part would be taken for the start of a frame.
    ASSERT_TRUE(receiver.send(std::span(frame).first(16)));
    EXPECT_FALSE(receiver.read_packet(200ms)) << "half a frame subscribes nothing";
    ASSERT_TRUE(receiver.send(std::span(frame).subspan(16)));
    const auto p = receiver.read_packet(2s);
    ASSERT_TRUE(p);
    EXPECT_TRUE(all_pixels(p->payload, {0, 0, 0, 255}));
}

TEST(OmtSender, UnsubscribeStopsPacketsAndKeepsTheConnection) {
    auto run = start({"Didev", 8, 8, 30, 0, 0});
    auto receiver = connect_subscribed(port_of(run));
    ASSERT_TRUE(run.sender.send_black());
    ASSERT_TRUE(receiver.read_packet(2s));
    ASSERT_TRUE(receiver.unsubscribe());
    // Packets already on their way, and those of ticks before the worker read the message.
    receiver.drain(500ms);
    // Nine periods at 30 per second pass without a packet. A closed connection would be silent
    // too, so the same socket then subscribes again and must be served.
    EXPECT_FALSE(receiver.read_packet(300ms));
    ASSERT_TRUE(receiver.subscribe()) << "the connection is still open";
    EXPECT_TRUE(receiver.read_packet(2s));
}

std::size_t encodes(const std::string& journal) {
    std::size_t n = 0;
    for (std::size_t at = journal.find("encode "); at != std::string::npos; at = journal.find("encode ", at + 1)) ++n;
    return n;
}

// Three offers are made before a receiver connects, and each must be accepted although nothing has
// been sent. has_room stays true because the waiting picture can be replaced.
TEST(OmtSender, WhileNobodyIsSubscribedANewerOfferTakesTheQueuedOnesPlace) {
    test::StandinJournal journal;
    auto run = start({"Didev", 8, 8, 30, 0, 0});
    const auto port = port_of(run);
    ASSERT_TRUE(run.sender.send_black());
    ASSERT_TRUE(run.sender.send_white()) << "a picture nobody saw gives way to a newer one";
    // The fourth byte of each pixel is 200 here too, yet the packet is expected to carry 255
    // there: that byte is not copied from the page.
    PageImage page{std::vector<std::uint8_t>(8 * 8 * 4, 200), 8, 8};
    ASSERT_TRUE(run.sender.send_frame(page, {}, std::nullopt));
    EXPECT_TRUE(run.sender.has_room());

    auto receiver = connect_subscribed(port);
    const auto first = receiver.read_packet(2s);
    ASSERT_TRUE(first);
    EXPECT_TRUE(all_pixels(first->payload, {200, 200, 200, 255})) << "the newest offer goes out first";
    EXPECT_EQ(encodes(journal.lines()), 1u) << "the pictures nobody saw were never encoded";
    ASSERT_TRUE(offer_until_taken(run.sender, [](OmtSender& s) { return s.send_white().has_value(); }));
    bool white = false;
    for (int i = 0; i < 30 && !white; ++i) {
        auto p = receiver.read_packet(2s);
        ASSERT_TRUE(p);
        white = all_pixels(p->payload, {255, 255, 255, 255});
    }
    EXPECT_TRUE(white);
    EXPECT_EQ(run.sender.last_error(), std::nullopt);
}

// The feed driver over the real sender: a receiver that comes after two turns nobody
// watched first gets the page now shown, not the one offered first.
TEST(OmtFeed, ANewReceiverFirstGetsTheCurrentPageAfterTurnsNobodyWatched) {
    auto log = std::make_shared<test::FakeAnnouncements>();
    FeedStarters starters;
    starters.omt = [log](const OmtFeedSettings& settings) {
        OmtSenderHooks hooks;
        hooks.vmx_candidates = std::vector<std::string>{test::standin_vmx_path()};
        hooks.announce.announcer = test::fake_announcer_factory(log);
        return start_omt_feed(settings, std::move(hooks));
    };
    PageLruCache cache;
    // Pages 0, 1 and 2 are filled with 40, 80 and 120, so one value tells which page was sent.
    for (std::uint8_t p = 0; p < 3; ++p) {
        const auto level = static_cast<std::uint8_t>(40 * (p + 1));
        cache.insert(p, std::make_shared<PageImage>(PageImage{std::vector<std::uint8_t>(8 * 8 * 4, level), 8, 8}));
    }
    NdiOutputs ndi;
    OmtOutputs omt;
    FeedSettings settings;
    settings.mode = FeedMode::Omt;
    settings.omt_name = "OA";
    settings.omt_format = {8, 8, 30};
    FeedScene scene;
    scene.cache = &cache;
    scene.page_count = 3;
    scene.generation = 1;
    scene.loaded = true;
    // The time is advanced by hand, 16 ms per call, without sleeping. The receiver connects only
    // after all three turns.
    auto now = Clock::now();
    for (std::uint64_t page : {0, 1, 2}) {
        scene.current_page = page;
        (void)drive_network_feeds(ndi, omt, settings, scene, starters, now += 16ms);
    }
    auto receiver = connect_subscribed(log->wait_for_port().value());
    const auto first = receiver.read_packet(5s);
    ASSERT_TRUE(first);
    EXPECT_TRUE(all_pixels(first->payload, {120, 120, 120, 255})) << "page 2, the one shown";
}

// At one frame per second a page turn would wait up to a second for the next send. An
// offer taken just as a repeat falls due goes out with it, so a few pictures are tried.
TEST(OmtSender, ANewPictureGoesOutAtOnceNotAtTheNextFramePeriod) {
    auto run = start({"Didev", 8, 8, 1, 0, 0});
    auto receiver = connect_subscribed(port_of(run));
    ASSERT_TRUE(run.sender.send_black());
    auto previous = receiver.read_packet(5s);
    ASSERT_TRUE(previous);
    std::vector<std::uint64_t> gaps;
    // The sender is showing black, so white, black, white makes each offer differ from the picture
    // being repeated.
    for (bool white : {true, false, true}) {
        ASSERT_TRUE(offer_until_taken(run.sender, [&](OmtSender& s) {
            return (white ? s.send_white() : s.send_black()).has_value();
        }));
        const std::uint8_t v = white ? 255 : 0;
        std::optional<test::OmtReceivedPacket> next;
        for (int i = 0; i < 5 && !next; ++i) {
            auto p = receiver.read_packet(5s);
            ASSERT_TRUE(p);
            // A packet that does not match repeats the old picture. It becomes the new starting
            // point, so the gap runs from the last packet before the change.
            if (all_pixels(p->payload, {v, v, v, 255})) next = std::move(p);
            else previous = std::move(p);
        }
        ASSERT_TRUE(next);
        gaps.push_back(next->timestamp - previous->timestamp);
        previous = std::move(next);
    }
    // 10,000,000 units of 100 ns are the one-second period. Only the shortest gap is judged: one
    // picture that beat the period shows that offers need not wait for it.
    EXPECT_LT(*std::min_element(gaps.begin(), gaps.end()), 10'000'000u) << "sent before the repeat due a second on";
}

// Counted over the packets' own send times: each repeat is due a period after the
// previous deadline, so a poll's delay on every period (57.7 a second at 60) fails.
TEST(OmtSender, SixtyFramesASecondSendOneHundredEightyInThreeSeconds) {
    auto run = start({"Didev", 16, 16, 60, 0, 0});
    auto receiver = connect_subscribed(port_of(run));
    ASSERT_TRUE(offer_until_taken(run.sender, [](OmtSender& s) { return s.send_black().has_value(); }));
    // A machine that never leaves the sender alone for 3 s in 8 s is judged over the first
    // 3 s with its stalls forgiven.
    std::vector<std::int64_t> sent_ns;
    std::optional<std::size_t> sent;
    const auto started = Clock::now();
    while (!sent && Clock::now() - started < 8s) {
        const auto p = receiver.read_packet(5s);
        ASSERT_TRUE(p) << "after " << sent_ns.size() << " packets";
        // Converts units of 100 ns to nanoseconds.
        sent_ns.push_back(static_cast<std::int64_t>(p->timestamp) * 100);
        // The window is tried again after each packet, and the loop ends at the first steady 3 s.
        // The period is 1,000,000,000 / 60 = 16,666,666 ns, the fraction dropped.
        sent = test::sends_in_window(sent_ns, 3s, 1'000'000'000ns / 60, test::PacedWindow::Steady);
    }
    if (!sent) sent = test::sends_in_window(sent_ns, 3s, 1'000'000'000ns / 60, test::PacedWindow::StallsForgiven);
    ASSERT_TRUE(sent) << "no 3 s of packets came";
    // The slack of 2 still catches a drift: 57.7 a second would give about 173.
    EXPECT_NEAR(static_cast<double>(*sent), 180.0, 2.0);
}

TEST(OmtSender, MissingCodecGivesItsTextWithTheTriedPaths) {
    test::TempFolder temp;
    std::filesystem::create_directory(temp / "pralune_runtime");
    ::chmod((temp / "pralune_runtime").c_str(), 0700);
    // Points the search at this folder, which holds no library, instead of the machine's own
    // temporary folder. run is declared later, so the sender is destroyed before the variable and
    // the folder go.
    test::ScopedEnv tmpdir("TMPDIR", temp.path().c_str());

    auto run = start({"Didev", 8, 8, 30, 0, 0}, {}, /*with_codec=*/false);
    const auto text = wait_for_error(run.sender);
    ASSERT_TRUE(text);
    const auto beside = platform::program_file_path().value().parent_path() / "libvmx.so";
    const auto in_temp = temp / "pralune_runtime" / "libvmx.so";
    // The reason in brackets belongs to the last path tried; what follows its colon is left
    // unchecked. The ending pins the order of the attempts: the bare name, beside the program,
    // then the temporary folder.
    EXPECT_TRUE(text->starts_with("OMT: não foi possível carregar libvmx (" + in_temp.string() + ": ")) << *text;
    EXPECT_TRUE(text->ends_with("). Coloque libvmx ao lado do executável. Tentativas: libvmx.so, " + beside.string() +
                                ", " + in_temp.string()))
        << *text;
    EXPECT_EQ(run.sender.send_black().error(), BUSY) << "an ended worker takes nothing";
}

// The worker is held in its announcement until start has returned; a start that waited
// for the worker would come back only once the hold gave up.
TEST(OmtSender, StartReturnsWhileTheWorkerIsStillStarting) {
    struct Hold {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;  // guarded by mutex
        bool gave_up = false;   // guarded by mutex
    };
    auto hold = std::make_shared<Hold>();
    auto log = std::make_shared<test::FakeAnnouncements>();
    OmtSenderHooks hooks;
    hooks.vmx_candidates = std::vector<std::string>{test::standin_vmx_path()};
    hooks.announce.announcer = [hold, log]() -> std::unique_ptr<platform::MdnsAnnouncer> {
        std::unique_lock lock(hold->mutex);
        // The predicate lets a release made before the wait count as well. wait_for gives false
        // only when 60 s pass without one, so gave_up records that nobody let the worker go.
        hold->gave_up = !hold->changed.wait_for(lock, 60s, [&] { return hold->released; });
        return std::make_unique<test::FakeAnnouncer>(log);
    };
    Running run{log, OmtSender::start({"Didev", 8, 8, 30, 0, 0}, std::move(hooks)), 0};
    {
        std::lock_guard lock(hold->mutex);
        EXPECT_FALSE(hold->gave_up) << "start waited for the worker";
        hold->released = true;
    }
    hold->changed.notify_all();
    port_of(run);
    EXPECT_EQ(run.sender.last_error(), std::nullopt);
}

TEST(OmtSender, PortInUseEndsTheWorkerWithTheSystemText) {
    // Port 0 lets the system choose a free port, and this listener keeps it occupied throughout
    // the test.
    auto holder = platform::TcpListener::open_any_interface(0).value();
    const auto port = holder.local_port().value();
    auto run = start({"Didev", 8, 8, 30, port, 0});
    EXPECT_EQ(wait_for_error(run.sender), "OMT: falha ao abrir porta " + std::to_string(port) + ": Address already in use");
}

TEST(OmtSender, CodecFailuresEndTheWorkerAndLaterOffersAreRefused) {
    struct Case {
        const char* variable;
        const char* value;
        const char* text;
        bool at_encode;  // needs a subscriber to get that far
    } cases[] = {
        {"PRALUNE_STANDIN_VMX_CREATE_NULL", "1", "OMT: VMX_Create retornou null", false},
        {"PRALUNE_STANDIN_VMX_ENCODE_RESULT", "-7", "OMT: VMX_EncodeBGRX falhou (-7)", true},
        {"PRALUNE_STANDIN_VMX_SAVE_RESULT", "0", "OMT: VMX_SaveTo retornou tamanho inválido", true},
    };
    for (const auto& c : cases) {
        // The variable is set before the sender starts and, being declared first, outlasts it. A
        // failing create needs no receiver; the other two failures are reached only when a
        // subscriber makes the worker encode.
        test::ScopedEnv fail(c.variable, c.value);
        auto run = start({"Didev", 8, 8, 30, 0, 0});
        if (c.at_encode) {
            auto receiver = connect_subscribed(port_of(run));
            (void)run.sender.send_black();
            EXPECT_FALSE(receiver.read_packet(300ms));
        }
        EXPECT_EQ(wait_for_error(run.sender), c.text);
        // An ended worker refuses with the busy text, and that refusal must not replace the cause
        // kept in last_error.
        EXPECT_EQ(run.sender.send_black().error(), BUSY);
        EXPECT_EQ(run.sender.last_error(), c.text) << "the text stays";
    }
}

// The connection timeouts are made a minute long: an idle worker that waited one out
// would miss the deadline by far.
TEST(OmtSender, DropWhileIdleReturnsQuicklyAndReleasesTheCodec) {
    test::StandinJournal journal;
    {
        OmtLimits limits;
        limits.stuck_timeout = 60s;
        limits.subscribe_timeout = 60s;
        std::optional<Running> run = start({"Didev", 8, 8, 30, 0, 0}, limits);
        port_of(*run);
        // Running owns this reference too, so a copy is taken before reset destroys it.
        const auto announcements = run->announcements;
        std::this_thread::sleep_for(50ms);
        // Dropping on another thread lets the wait be bounded. 20 s leaves room for a loaded
        // machine and is still far below the 60 s timeouts.
        auto dropped = std::async(std::launch::async, [&] { run.reset(); });
        EXPECT_EQ(dropped.wait_for(20s), std::future_status::ready) << "the idle worker waited out a timeout";
        dropped.get();
        EXPECT_EQ(announcements->alive, 0) << "the announcement ended with the worker";
    }
    const auto lines = journal.lines();
    EXPECT_NE(lines.find("create 8x8"), std::string::npos);
    // destroy has to be the last line, since a codec call after it would use an encoder already
    // released.
    EXPECT_TRUE(lines.ends_with("destroy\n")) << lines;
}

TEST(OmtSender, HostileAndBrokenReceiversLeaveTheOthersServed) {
    OmtLimits limits;
    limits.stuck_timeout = 1s;
    limits.subscribe_timeout = 60s;  // the junk sender never subscribes; here only its junk counts
    auto run = start({"Didev", 256, 256, 30, 0, 0}, limits);
    const auto port = port_of(run);
    auto good = connect_subscribed(port);
    ASSERT_TRUE(run.sender.send_white());
    ASSERT_TRUE(good.read_packet(2s));

    // A flood of junk: skipped frames, a wrong version, headers without data.
    auto flood = OmtTestReceiver::connect(port).value();
    std::vector<std::uint8_t> junk;
    for (int i = 0; i < 2000; ++i) {
        // Type 2 frames are skipped unread. Each is 16 bytes of header, 1000 of text and a closing
        // NUL, so 2000 of them make about 2 MB. The zeros added afterwards have a wrong version
        // byte.
        auto f = test::omt_text_frame(std::string(1000, 'j'), 2);
        junk.insert(junk.end(), f.begin(), f.end());
    }
    junk.insert(junk.end(), 5000, 0);
    std::jthread flooder([&] { flood.send(junk); });  // joined even when an assertion returns early

    auto huge = OmtTestReceiver::connect(port).value();
    std::vector<std::uint8_t> huge_header(16, 0);
    // Version 1, type 1 and a little-endian length of 0x7FFFFFFF, or 2,147,483,647 bytes that
    // never come. The connection has to close on the header alone.
    huge_header[0] = 1;
    huge_header[1] = 1;
    huge_header[12] = huge_header[13] = huge_header[14] = 0xFF;
    huge_header[15] = 0x7F;
    ASSERT_TRUE(huge.send(huge_header));

    // Subscribes but reads nothing while the good receiver is served, so its data backs up until
    // the stuck timeout applies.
    auto slow = OmtTestReceiver::connect(port, 4096).value();
    ASSERT_TRUE(slow.subscribe());
    for (bool reset : {false, true}) {
        auto gone = connect_subscribed(port);
        std::this_thread::sleep_for(100ms);
        gone.close(reset);
    }

    // The good receiver goes on being served for 2.5 s, and for at least 25 pictures however
    // slowly a loaded machine runs them.
    int served = 0;
    const auto at_least = Clock::now() + 2500ms;
    const auto cap = Clock::now() + 60s;
    // The loop needs both 2.5 s, which outlasts the 1 s stuck timeout, and 25 pictures. The cap
    // ends it if packets come too slowly.
    while ((Clock::now() < at_least || served < 25) && Clock::now() < cap) {
        auto p = good.read_packet(10s);
        ASSERT_TRUE(p) << "the good receiver stopped getting packets after " << served;
        ASSERT_EQ(p->data_length, 32 + 256 * 256 * 4);
        ++served;
    }
    // Joined before the checks, so the flood has ended and no other thread is using its socket
    // when it is examined.
    flooder.join();
    EXPECT_GE(served, 25);
    EXPECT_TRUE(huge.closed_by_sender(3s)) << "a metadata frame past the cap closes its connection";
    EXPECT_TRUE(slow.closed_by_sender(3s)) << "a receiver that stays stuck is closed";
    EXPECT_FALSE(flood.closed_by_sender(200ms)) << "junk alone is skipped, not punished";
    EXPECT_EQ(run.sender.last_error(), std::nullopt);
}

TEST(OmtSender, ConnectionsBeyondTheCapAreClosed) {
    OmtLimits limits;
    limits.max_clients = 2;
    auto run = start({"Didev", 8, 8, 30, 0, 0}, limits);
    const auto port = port_of(run);
    auto a = connect_subscribed(port);
    auto b = connect_subscribed(port);
    ASSERT_TRUE(run.sender.send_black());
    // Packets at both a and b prove that the worker holds them as subscribers, so c finds no free
    // place and no idle connection to displace.
    ASSERT_TRUE(a.read_packet(2s));
    ASSERT_TRUE(b.read_packet(2s));
    auto c = OmtTestReceiver::connect(port).value();
    EXPECT_TRUE(c.closed_by_sender(3s));
    a.close();
    // The place is free once the worker has read the end of stream; a newcomer before
    // that is closed like c, so try again until one is served.
    bool served = false;
    for (const auto deadline = Clock::now() + 5s; !served && Clock::now() < deadline;) {
        auto d = OmtTestReceiver::connect(port).value();
        // Each try needs a fresh connection, since a refused one is closed. A packet, not merely a
        // connection, proves that the place was given.
        served = d.subscribe() && d.read_packet(1s).has_value();
        if (!served) std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(served);
}

// Connections that never subscribe cannot shut receivers out: at the cap the oldest idle
// one makes room, and each is closed once the subscribe timeout has passed.
TEST(OmtSender, IdleConnectionsNeverKeepASubscriberOut) {
    auto run = start({"Didev", 8, 8, 30, 0, 0});
    const auto port = port_of(run);
    std::vector<OmtTestReceiver> idle;
    for (int i = 0; i < 40; ++i) idle.push_back(OmtTestReceiver::connect(port).value());
    std::this_thread::sleep_for(100ms);  // let the worker take them all in

    auto good = connect_subscribed(port);
    ASSERT_TRUE(run.sender.send_black());
    EXPECT_TRUE(good.read_packet(2s)) << "the subscriber was shut out";
    // A connection may go early, displaced by a newcomer, or later through the timeout; either
    // counts. The subscriber must outlast them all.
    for (auto& connection : idle) EXPECT_TRUE(connection.closed_by_sender(10s));
    EXPECT_TRUE(good.read_packet(2s)) << "the subscriber is kept";
}

}  // namespace
}  // namespace pralune
