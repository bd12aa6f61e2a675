/*
 * Drives drive_network_feeds frame by frame with fake senders and compares what they were given,
 * as text, with what is expected. A test changes fields of Rig, frame() turns them into settings
 * and a scene at a chosen time, and calls() drains the shared FeedWorld and describes what
 * arrived. Pictures carry their page and document in their pixels, so a wrong or stale one is
 * named in the failure. NdiOutputs and OmtOutputs stay in the Rig between frames and hold the
 * senders, errors and tallies, so the order and the times of the frames matter.
 */
#include "outputs/feed_driver.h"

#include <gtest/gtest.h>

#include "outputs/feed_format.h"
#include "platform/siphash.h"
#include "support/fake_feed_senders.h"

namespace pralune::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Pages of 64 x 36 whose every pixel says which page and document they are: R = page + 1,
// G = generation. The logo is R 200, the preview R 150.
PageImage solid_image(std::uint8_t r, std::uint8_t g, std::uint64_t w = 64, std::uint64_t h = 36) {
    PageImage image{std::vector<std::uint8_t>(w * h * 4), w, h};
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = r;
        image.pixels[i + 1] = g;
        image.pixels[i + 3] = 255;
    }
    return image;
}

// Names a pixel by the coding above, for example R 3, G 2 is p2@g2. R is page + 1 so that page 0
// differs from an empty area, which reads as none; a page numbered 149 or 199 would be taken for
// the preview or the logo.
std::string pixel_name(std::uint8_t r, std::uint8_t g) {
    if (r == 200) return "logo";
    if (r == 150) return "preview";
    if (r == 0) return "none";
    const std::string page = "p" + std::to_string(r - 1);
    return g == 1 ? page : page + "@g" + std::to_string(g);
}

// Every feed in these tests is 640 x 360: the presenter picture's current-slide area is
// centred at (196, 180), the next-slide column at (512, 180).
constexpr AskedFormat FEED{640, 360, 30};

std::string describe(const FeedCall& c) {
    std::string out = c.feed + " " + c.what;
    if (c.what == "configure") {
        out += " " + std::to_string(c.format.width) + "x" + std::to_string(c.format.height) + "@" +
               std::to_string(c.format.fps);
    }
    if (c.omt) out += " q" + std::to_string(c.omt->quality) + " port" + std::to_string(c.omt->port);
    if (!c.picture) return out;
    const PageImage& p = *c.picture;
    // A picture with too few bytes is named invalid before at() can read past its end.
    if (p.pixels.size() < p.width * p.height * 4) return out + " invalid";
    auto at = [&](std::size_t x, std::size_t y) {
        const std::size_t i = (y * p.width + x) * 4;
        return pixel_name(p.pixels[i], p.pixels[i + 1]);
    };
    // Size tells the two kinds of picture apart. One of 640 x 360 is a composed presenter picture
    // and is read at two points, giving p0+p1; the 64 x 36 test pictures are of one colour, so
    // their first pixel is enough.
    if (p.width == FEED.width && p.height == FEED.height) {
        out += " " + at(196, 180) + "+" + at(512, 180);
    } else {
        out += " " + at(0, 0);
    }
    if (!c.strokes.empty()) out += " strokes=" + std::to_string(c.strokes.size());
    if (c.laser) out += " laser";
    return out;
}

// The driver with fake senders and a scene the steps change.
struct Rig {
    // The same world goes to the starters below, so it must be declared before them: members are
    // initialised in order. Tests set faults in it and read the calls from it, also after a sender
    // has stopped.
    std::shared_ptr<FeedWorld> world = std::make_shared<FeedWorld>();
    NdiOutputs ndi;
    OmtOutputs omt;
    FeedStarters starters = fake_starters(world);
    Clock::time_point t0 = Clock::time_point{} + 1000h;

    FeedMode mode = FeedMode::Off;
    bool presenter_view = false;
    std::string ndi_name = "NA", ndi_presenter_name = "NP", omt_name = "OA", omt_presenter_name = "OP";
    AskedFormat ndi_format = FEED, omt_format = FEED;
    std::uint8_t quality = 1;
    std::uint16_t port = 0;

    PageLruCache cache{40};
    // Page 2 exists but is not in the cache at first, which makes it the page not rendered yet.
    std::uint64_t page = 0, page_count = 3, generation = 1, logo_generation = 1;
    bool loaded = true, black = false, white = false, logo = false;
    std::vector<PenStroke> strokes;
    std::vector<SlidePoint> current_stroke;
    std::optional<SlidePoint> laser;
    PageImage logo_picture = solid_image(200, 0);
    bool have_logo = true;
    std::string preview_path;
    PageImage preview_picture = solid_image(150, 0);

    Rig() { cache_pages({0, 1}); }

    void cache_pages(std::initializer_list<std::uint64_t> pages) {
        for (std::uint64_t p : pages) {
            // The generation goes into the green byte, so a picture left over from an older
            // document is told apart.
            cache.insert(p, std::make_shared<PageImage>(solid_image(static_cast<std::uint8_t>(p + 1),
                                                                    static_cast<std::uint8_t>(generation))));
        }
    }
    void new_document() {
        // The generation must go up before cache_pages, which paints it into the new pictures. The
        // page ends at 0, so only the document differs when the test was on page 0.
        ++generation;
        cache.clear();
        cache_pages({0, 1});
        page = 0;
    }

    FeedDriveResult frame(Clock::duration at = {}) {
        // Settings and scene are built anew from the fields for this call, and the scene borrows
        // the cache and picture bytes from the Rig, which outlives it. The argument is the time
        // since t0, not since the last frame.
        FeedSettings s;
        s.mode = mode;
        s.send_presenter_view = presenter_view;
        s.ndi_name = ndi_name;
        s.ndi_presenter_name = ndi_presenter_name;
        s.ndi_format = ndi_format;
        s.omt_name = omt_name;
        s.omt_presenter_name = omt_presenter_name;
        s.omt_format = omt_format;
        s.omt_quality = quality;
        s.omt_port = port;
        FeedScene scene;
        scene.cache = &cache;
        scene.current_page = page;
        scene.page_count = page_count;
        scene.generation = generation;
        scene.loaded = loaded;
        scene.black = black;
        scene.white = white;
        scene.logo = logo;
        scene.strokes = strokes;
        scene.current_stroke = current_stroke;
        scene.laser = laser;
        scene.logo_generation = logo_generation;
        // Left unset without an image; a logo screen then comes out as black.
        if (have_logo) scene.logo_pixels = PixelsView{&logo_picture.pixels, 64, 36};
        if (!preview_path.empty()) {
            scene.preview_path = preview_path;
            scene.preview_pixels = PixelsView{&preview_picture.pixels, 64, 36};
        }
        return drive_network_feeds(ndi, omt, s, scene, starters, t0 + at);
    }

    std::vector<std::string> calls() {
        std::vector<std::string> out;
        // take() empties the world, so a second call returns only what came after the first. Tests
        // also use this to drop calls they do not check.
        for (const auto& c : world->take()) out.push_back(describe(c));
        return out;
    }
};

struct Step {
    std::function<void(Rig&)> change;
    std::vector<std::string> calls;  // what the senders were given in this frame
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

void ndi(Rig& r) { r.mode = FeedMode::Ndi; }
void omt(Rig& r) { r.mode = FeedMode::Omt; }
void same(Rig&) {}

// What is compared is the whole list of a frame in order, so an extra send fails as much as a
// missing one.
TEST(FeedDriver, SendsOnlyWhenWhatAFeedShowsChanges) {
    // Senders are told apart by name: NA and OA are the audience feeds, NP and OP the presenter's.
    // Feeds of the mode being left stop before the new ones start, and the audience feed is
    // finished before the presenter's. An NDI format change configures the running sender, while
    // OMT settings need a stop and a start. The port is the audience's alone: changing it to 7001
    // restarts OA, and the presenter is still started with port0. In presenter pictures the part
    // after the plus is the next slide, or none if it does not exist or is not cached yet.
    const Case cases[] = {
        {"a page goes out once per visit",
         {{ndi, {"NA start", "NA picture p0"}},
          {same, {}},
          {[](Rig& r) { r.page = 1; }, {"NA picture p1"}},
          {[](Rig& r) { r.page = 0; }, {"NA picture p0"}}}},
        {"a page not rendered yet goes out on the frame it arrives",
         {{ndi, {"NA start", "NA picture p0"}},
          {[](Rig& r) { r.page = 2; }, {}},
          {same, {}},
          {[](Rig& r) { r.cache_pages({2}); }, {"NA picture p2"}}}},
        {"strokes and laser after a send wait for the next page picture",
         {{ndi, {"NA start", "NA picture p0"}},
          {[](Rig& r) {
               // One finished stroke and the one being drawn make strokes=2. Neither they nor the
               // laser cause a send, so going to black and back is needed to get a new picture of
               // p0 out.
               r.strokes = {PenStroke{{{0.1f, 0.1f}, {0.5f, 0.5f}}}};
               r.current_stroke = {{0.2f, 0.2f}, {0.3f, 0.3f}};
               r.laser = SlidePoint{0.5f, 0.5f};
           },
           {}},
          {[](Rig& r) { r.black = true; }, {"NA black"}},
          {[](Rig& r) { r.black = false; }, {"NA picture p0 strokes=2 laser"}}}},
        {"the logo once per turn-on and per logo generation; black without a logo image",
         {{[](Rig& r) { ndi(r); r.logo = true; }, {"NA start", "NA picture logo"}},
          {same, {}},
          {[](Rig& r) { r.logo_generation = 2; }, {"NA picture logo"}},
          {[](Rig& r) { r.logo = false; }, {"NA picture p0"}},
          {[](Rig& r) { r.logo = true; }, {"NA picture logo"}},
          {[](Rig& r) { r.have_logo = false; r.logo_generation = 3; }, {"NA black"}}}},
        {"black to white sends white once, and back to the page",
         {{ndi, {"NA start", "NA picture p0"}},
          {[](Rig& r) { r.black = true; }, {"NA black"}},
          {same, {}},
          {[](Rig& r) { r.black = false; r.white = true; }, {"NA white"}},
          {same, {}},
          {[](Rig& r) { r.white = false; }, {"NA picture p0"}}}},
        {"the preview once per path, then the page once loaded",
         {{ndi, {"NA start", "NA picture p0"}},
          {[](Rig& r) { r.preview_path = "/decks/b.pdf"; }, {"NA picture preview"}},
          {same, {}},
          {[](Rig& r) { r.preview_path = "/decks/c.pdf"; }, {"NA picture preview"}},
          {[](Rig& r) { r.logo = true; }, {"NA picture logo"}},
          {[](Rig& r) { r.logo = false; }, {"NA picture preview"}},
          {[](Rig& r) { r.preview_path.clear(); }, {"NA picture p0"}}}},
        {"turning the mode off stops all four feeds in one frame",
         {{[](Rig& r) { ndi(r); r.presenter_view = true; },
           {"NA start", "NA picture p0", "NP start", "NP picture p0+p1"}},
          {omt, {"NA stop", "NP stop", "OA start q1 port0", "OA picture p0", "OP start q1 port0", "OP picture p0+p1"}},
          {[](Rig& r) { r.mode = FeedMode::Off; }, {"OA stop", "OP stop"}},
          {same, {}}}},
        {"the presenter feed goes off with its switch alone",
         {{[](Rig& r) { omt(r); r.presenter_view = true; },
           {"OA start q1 port0", "OA picture p0", "OP start q1 port0", "OP picture p0+p1"}},
          {[](Rig& r) { r.presenter_view = false; }, {"OP stop"}}}},
        {"renaming an NDI source restarts its sender",
         {{ndi, {"NA start", "NA picture p0"}},
          {[](Rig& r) { r.ndi_name = "NA2"; }, {"NA stop", "NA2 start", "NA2 picture p0"}}}},
        {"an NDI format change reformats in place and sends again",
         {{[](Rig& r) { ndi(r); r.presenter_view = true; },
           {"NA start", "NA picture p0", "NP start", "NP picture p0+p1"}},
          {[](Rig& r) { r.ndi_format.fps = 60; },
           {"NA configure 640x360@60", "NA picture p0", "NP configure 640x360@60", "NP picture p0+p1"}}}},
        {"an NDI audience reformat waits for the logo screen to go off; the presenter's does not",
         {{[](Rig& r) { ndi(r); r.presenter_view = true; r.logo = true; },
           {"NA start", "NA picture logo", "NP start", "NP picture logo"}},
          {[](Rig& r) { r.ndi_format.fps = 50; }, {"NP configure 640x360@50", "NP picture logo"}},
          {[](Rig& r) { r.logo = false; },
           {"NA configure 640x360@50", "NA picture p0", "NP picture p0+p1"}}}},
        {"every OMT setting restarts its sender",
         {{[](Rig& r) { omt(r); r.presenter_view = true; },
           {"OA start q1 port0", "OA picture p0", "OP start q1 port0", "OP picture p0+p1"}},
          {[](Rig& r) { r.quality = 2; },
           {"OA stop", "OA start q2 port0", "OA picture p0", "OP stop", "OP start q2 port0", "OP picture p0+p1"}},
          {[](Rig& r) { r.port = 7001; }, {"OA stop", "OA start q2 port7001", "OA picture p0"}},
          {[](Rig& r) { r.omt_presenter_name = "OP2"; }, {"OP stop", "OP2 start q2 port0", "OP2 picture p0+p1"}},
          {[](Rig& r) { r.omt_format.fps = 25; },
           {"OA stop", "OA start q2 port7001", "OA picture p0", "OP2 stop", "OP2 start q2 port0",
            "OP2 picture p0+p1"}}}},
        {"the presenter picture waits for a current page not rendered yet and goes out on the frame it arrives",
         {{[](Rig& r) { ndi(r); r.presenter_view = true; }, {"NA start", "NA picture p0", "NP start", "NP picture p0+p1"}},
          {[](Rig& r) { r.page = 2; }, {}},
          {same, {}},
          {[](Rig& r) { r.cache_pages({2}); }, {"NA picture p2", "NP picture p2+none"}},
          {same, {}}}},
        {"the presenter follows its state: page, cuts and the logo only while it shows",
         {{[](Rig& r) { ndi(r); r.presenter_view = true; }, {"NA start", "NA picture p0", "NP start", "NP picture p0+p1"}},
          {[](Rig& r) { r.laser = SlidePoint{0.5f, 0.5f}; }, {}},
          {[](Rig& r) { r.logo_generation = 5; }, {}},
          {[](Rig& r) { r.white = true; }, {"NA white", "NP white"}},
          {[](Rig& r) { r.white = false; r.page = 1; r.page_count = 2; }, {"NA picture p1 laser", "NP picture p1+none"}},
          {[](Rig& r) { r.loaded = false; }, {"NP black"}}}},
        // Mended faults.
        {"an OMT picture refused by a full queue is offered again, not taken as sent",
         {{[](Rig& r) { omt(r); r.world->busy = true; }, {"OA start q1 port0"}},
          {[](Rig& r) { r.page = 1; }, {}},
          {[](Rig& r) { r.world->busy = false; }, {"OA picture p1"}},
          {same, {}}}},
        {"the presenter picture goes out again when the next page arrives",
         {{[](Rig& r) { ndi(r); r.presenter_view = true; r.page = 1; r.cache.clear(); r.cache_pages({1}); },
           {"NA start", "NA picture p1", "NP start", "NP picture p1+none"}},
          {[](Rig& r) { r.cache_pages({2}); }, {"NP picture p1+p2"}},
          {same, {}}}},
        {"a new document on the same page number sends its page",
         {{[](Rig& r) { ndi(r); r.presenter_view = true; }, {"NA start", "NA picture p0", "NP start", "NP picture p0+p1"}},
          {[](Rig& r) { r.new_document(); }, {"NA picture p0@g2", "NP picture p0@g2+p1@g2"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        int n = 0;
        for (const Step& step : c.steps) {
            step.change(rig);
            // Frames are 1 ms apart, far less than the retry wait. In the full-queue case the
            // picture still goes out on the first frame after busy is cleared, so a sender that is
            // not ready is asked again in the next frame.
            rig.frame(std::chrono::milliseconds(++n));
            EXPECT_EQ(rig.calls(), step.calls) << "frame " << n;
        }
    }
}

TEST(FeedDriver, OmtPresenterWaitsForARefusedOfferWithoutAnError) {
    Rig rig;
    omt(rig);
    rig.presenter_view = true;
    // A busy sender starts but is offered no picture, unlike a refused offer, which the calls do
    // list.
    rig.world->busy = true;
    const FeedDriveResult result = rig.frame();
    EXPECT_EQ(rig.calls(), (std::vector<std::string>{"OA start q1 port0", "OP start q1 port0"}));
    ASSERT_TRUE(result.wake_at);
    // A waiting picture needs a time to wake at, because an unchanged scene gives no other sign
    // that work is left.
    EXPECT_EQ(*result.wake_at, rig.t0 + REFUSED_RETRY);
    EXPECT_FALSE(rig.omt.presenter_error);
    rig.world->busy = false;
    rig.frame(300ms);
    EXPECT_EQ(rig.calls(), (std::vector<std::string>{"OA picture p0", "OP picture p0+p1"}));
}

// A receiver that subscribes between ready() and the offer makes the sender refuse it:
// the picture is offered again shortly, and only the one taken counts as sent.
TEST(FeedDriver, ARefusedOfferIsOfferedAgainAndThenCountsAsSent) {
    struct Scene {
        const char* name;
        std::function<void(Rig&)> set;
        const char* audience;
        // A preview goes to the audience only; the presenter keeps p0+p1.
        const char* presenter;
    } scenes[] = {
        {"page", same, "OA picture p0", "OP picture p0+p1"},
        {"black", [](Rig& r) { r.black = true; }, "OA black", "OP black"},
        {"white", [](Rig& r) { r.white = true; }, "OA white", "OP white"},
        {"logo", [](Rig& r) { r.logo = true; }, "OA picture logo", "OP picture logo"},
        {"preview", [](Rig& r) { r.preview_path = "/decks/next.pdf"; }, "OA picture preview", "OP picture p0+p1"},
    };
    for (const auto& scene : scenes) {
        SCOPED_TRACE(scene.name);
        Rig rig;
        omt(rig);
        rig.presenter_view = true;
        scene.set(rig);
        // Two refusals cover one offer from each feed in the first frame, so both offers of the
        // retry are taken.
        rig.world->refused_offers = 2;
        const FeedDriveResult refused = rig.frame();
        EXPECT_EQ(rig.calls(),
                  (std::vector<std::string>{"OA start q1 port0", scene.audience, "OP start q1 port0", scene.presenter}));
        ASSERT_TRUE(refused.wake_at);
        EXPECT_EQ(*refused.wake_at, rig.t0 + REFUSED_RETRY);
        const FeedDriveResult retried = rig.frame(REFUSED_RETRY);
        EXPECT_EQ(rig.calls(), (std::vector<std::string>{scene.audience, scene.presenter})) << "offered again";
        EXPECT_FALSE(retried.wake_at);
        EXPECT_FALSE(rig.omt.presenter_error);
        rig.frame(REFUSED_RETRY + 1ms);
        EXPECT_TRUE(rig.calls().empty()) << "sent once taken";
    }
}

TEST(FeedDriver, PresenterFailureIsShownAndTriedAgainUntilASendSucceeds) {
    Rig rig;
    ndi(rig);
    rig.presenter_view = true;
    rig.frame();
    rig.calls();
    // A page with too few pixels: the picture cannot be composed.
    rig.cache.insert(2, std::make_shared<PageImage>(PageImage{{}, 64, 36}));
    // The broken page is current now, so the error here comes from composing the picture, where
    // the next one comes from the sender.
    rig.page = 2;
    rig.frame(1ms);
    EXPECT_EQ(rig.ndi.presenter_error, "Imagem invalida");
    rig.calls();

    rig.page = 1;
    // With two pages, page 1 is the last, which keeps the broken page 2 out of the next-slide
    // area.
    rig.page_count = 2;
    rig.world->send_error = "NDI: lock corrompido";
    rig.frame(2ms);
    EXPECT_EQ(rig.ndi.presenter_error, "NDI: lock corrompido");
    rig.frame(3ms);
    // The list holds the calls of both frames, so the single pair is from 2 ms and the frame at 3
    // ms added nothing.
    EXPECT_EQ(rig.calls(), (std::vector<std::string>{"NA picture p1", "NP picture p1+none"})) << "not before the retry";
    rig.frame(2ms + REFUSED_RETRY);
    EXPECT_EQ(rig.calls(), (std::vector<std::string>{"NA picture p1", "NP picture p1+none"})) << "both feeds try again";
    rig.world->send_error.reset();
    // The second failure doubled the wait: one REFUSED_RETRY to the first retry and two more to
    // this one make three after the first failure at 2 ms.
    rig.frame(2ms + 3 * REFUSED_RETRY);
    EXPECT_EQ(rig.calls(), (std::vector<std::string>{"NA picture p1", "NP picture p1+none"}));
    EXPECT_FALSE(rig.ndi.presenter_error);
    rig.frame(2ms + 3 * REFUSED_RETRY + 1ms);
    EXPECT_TRUE(rig.calls().empty());
}

// Both feeds' sends keep failing while the driver runs every 10 ms: each is tried again
// 250 ms after the first failure, then after waits that double up to 4 s, whatever frames
// come between; the wake asked for is the next try. A success ends it; another picture, or
// another format, is tried at once and starts from 250 ms again.
TEST(FeedDriver, ASendThatKeepsFailingIsTriedAgainAfterWaitsThatDouble) {
    Rig rig;
    ndi(rig);
    rig.presenter_view = true;
    rig.world->send_error = "NDI: lock corrompido";
    using Ms = std::chrono::milliseconds;
    std::vector<Ms> audience_tries, presenter_tries;
    std::optional<Clock::time_point> wake;
    // Kept outside run_until, so a later run goes on 10 ms after the last frame of the one before.
    Ms at{0};
    const auto run_until = [&](Ms end) {
        for (; at <= end; at += 10ms) {
            const FeedDriveResult result = rig.frame(at);
            for (const std::string& call : rig.calls()) {
                const bool offer = call.find(" picture") != std::string::npos || call.ends_with(" black");
                if (offer && call.starts_with("NA")) audience_tries.push_back(at);
                if (offer && call.starts_with("NP")) presenter_tries.push_back(at);
            }
            if (result.wake_at) wake = result.wake_at;
        }
    };
    run_until(13'000ms);
    // The waits between these are 250, 500, 1000, 2000, 4000 and 4000 ms, the last one held at the
    // limit.
    const std::vector<Ms> backoff{0ms, 250ms, 750ms, 1750ms, 3750ms, 7750ms, 11'750ms};
    EXPECT_EQ(audience_tries, backoff);
    EXPECT_EQ(presenter_tries, backoff);
    EXPECT_EQ(wake, rig.t0 + 15'750ms);

    // The send succeeds at its next try, and the feeds are left alone after it.
    rig.world->send_error.reset();
    audience_tries.clear();
    presenter_tries.clear();
    // Clearing the error does not bring the try forward; it still comes at the time already
    // planned.
    run_until(17'000ms);
    EXPECT_EQ(audience_tries, (std::vector<Ms>{15'750ms}));
    EXPECT_EQ(presenter_tries, (std::vector<Ms>{15'750ms}));

    // Another page is sent; back on the first one, failing again, the waits start from 250 ms.
    rig.page = 1;
    audience_tries.clear();
    presenter_tries.clear();
    run_until(17'100ms);
    EXPECT_EQ(audience_tries, (std::vector<Ms>{17'010ms}));
    rig.world->send_error = "NDI: lock corrompido";
    rig.page = 0;
    audience_tries.clear();
    presenter_tries.clear();
    run_until(17'800ms);
    // 17110 + 250 = 17360; the next try would be at 17860 ms, after the end of this run.
    EXPECT_EQ(audience_tries, (std::vector<Ms>{17'110ms, 17'360ms}));
    EXPECT_EQ(presenter_tries, (std::vector<Ms>{17'110ms, 17'360ms}));

    // Another picture while failing: tried at once, then after 250 ms.
    rig.black = true;
    audience_tries.clear();
    presenter_tries.clear();
    run_until(18'100ms);
    // The pending try at 17860 ms does not hold back the new picture at 17810 ms, and its own
    // first wait ends at 18060 ms.
    EXPECT_EQ(audience_tries, (std::vector<Ms>{17'810ms, 18'060ms}));
    EXPECT_EQ(presenter_tries, (std::vector<Ms>{17'810ms, 18'060ms}));

    // Another format of the feeds: tried at once.
    rig.ndi_format = AskedFormat{1280, 720, 30};
    audience_tries.clear();
    presenter_tries.clear();
    run_until(18'120ms);
    // After two failures the black picture would have been due at 18060 + 500 = 18560 ms; the new
    // format brings it forward.
    EXPECT_EQ(audience_tries, (std::vector<Ms>{18'110ms}));
    EXPECT_EQ(presenter_tries, (std::vector<Ms>{18'110ms}));
}

TEST(FeedDriver, OmtWorkerErrorHoldsTheFeedUntilASettingChanges) {
    Rig rig;
    omt(rig);
    rig.frame();
    rig.calls();
    rig.world->worker_error = "OMT: VMX_Create retornou null";
    rig.page = 1;
    rig.frame(1ms);
    EXPECT_EQ(rig.omt.audience_error, "OMT: VMX_Create retornou null");
    EXPECT_TRUE(rig.calls().empty()) << "nothing more is offered to a failed worker";
    rig.frame(2ms);
    EXPECT_TRUE(rig.calls().empty()) << "and it is not restarted";
    // The world is shared, so the error has to go before the new sender starts, or it would be
    // reported again.
    rig.world->worker_error.reset();
    rig.quality = 0;
    rig.frame(3ms);
    EXPECT_EQ(rig.calls(), (std::vector<std::string>{"OA stop", "OA start q0 port0", "OA picture p1"}));
    EXPECT_FALSE(rig.omt.audience_error);
}

TEST(FeedDriver, TallyIsReadOnPagesAndKeptWhenTheFeedsStop) {
    Rig rig;
    ndi(rig);
    rig.presenter_view = true;
    rig.world->tally = {true, false};
    rig.frame();
    EXPECT_EQ(rig.ndi.audience_tally, (FeedTally{true, false}));
    EXPECT_EQ(rig.ndi.presenter_tally, (FeedTally{true, false}));
    rig.world->tally = {false, true};
    rig.black = true;
    rig.frame(1ms);
    EXPECT_EQ(rig.ndi.audience_tally, (FeedTally{true, false})) << "not read on a solid";
    EXPECT_EQ(rig.ndi.presenter_tally, (FeedTally{false, true})) << "read after the presenter's send";
    // Back on a page, the audience tally catches up with the value set during black.
    rig.black = false;
    rig.frame(2ms);
    EXPECT_EQ(rig.ndi.audience_tally, (FeedTally{false, true}));
    rig.mode = FeedMode::Off;
    rig.frame(3ms);
    EXPECT_FALSE(rig.ndi.audience);
    EXPECT_FALSE(rig.ndi.presenter);
    EXPECT_EQ(rig.ndi.audience_tally, (FeedTally{false, true}));
}

TEST(FeedDriver, FailingNdiStartsBackOffAndNeverTwiceInAFrame) {
    Rig rig;
    ndi(rig);
    rig.presenter_view = true;
    rig.world->ndi_start_error = "NDI: falha ao criar sender: SendCreateError";
    // Runs one frame, checks that the audience error stands and a wake is asked for, and returns
    // the starts tried.
    auto starts_at = [&](Clock::duration at) {
        const FeedDriveResult r = rig.frame(at);
        std::vector<std::string> out = rig.calls();
        EXPECT_EQ(rig.ndi.audience_error, "NDI: falha ao criar sender: SendCreateError");
        EXPECT_TRUE(r.wake_at) << "a retry is always pending";
        return out;
    };
    const std::vector<std::string> audience{"NA start failed"}, presenter{"NP start failed"}, none{};
    // A failed audience start ends the starting for this frame; the presenter gets its turn at 10
    // ms, while the audience is still waiting for 1000 ms.
    EXPECT_EQ(starts_at(0ms), audience) << "the presenter waits for the next frame";
    EXPECT_EQ(starts_at(10ms), presenter);
    rig.presenter_view = false;
    EXPECT_EQ(starts_at(999ms), none);
    EXPECT_EQ(starts_at(1000ms), audience);
    // The second failure, at 1000 ms, doubled the wait to 2 s: 1000 + 2000 = 3000 ms.
    EXPECT_EQ(rig.frame(1001ms).wake_at, rig.t0 + 3000ms);
    EXPECT_EQ(starts_at(2999ms), none);
    EXPECT_EQ(starts_at(3000ms), audience);  // waits 1, 2, 4, 8, 16, then 30 s
    // Each time is the one before plus the wait: 3000 + 4000 = 7000, then 15000, 31000, and 61000
    // and 91000 with the wait held at 30 s.
    EXPECT_EQ(starts_at(7000ms), audience);
    EXPECT_EQ(starts_at(15000ms), audience);
    EXPECT_EQ(starts_at(31000ms), audience);
    EXPECT_EQ(starts_at(60999ms), none);
    EXPECT_EQ(starts_at(61000ms), audience);
    EXPECT_EQ(starts_at(91000ms), audience);

    // A changed setting tries again at once, and from a 1 s wait.
    rig.ndi_format.width = 1280;
    // The pending try was due at 121000 ms, so this start comes from the change of width alone.
    EXPECT_EQ(starts_at(91500ms), audience);
    EXPECT_EQ(starts_at(92500ms), audience);
    // So does switching the mode away and back.
    rig.mode = FeedMode::Off;
    // Off clears the error and the wait. Without that the next try would come at 92500 + 2000 =
    // 94500 ms, not at 92700 ms.
    rig.frame(92600ms);
    EXPECT_FALSE(rig.ndi.audience_error);
    rig.calls();
    rig.mode = FeedMode::Ndi;
    EXPECT_EQ(starts_at(92700ms), audience);

    rig.world->ndi_start_error.reset();
    rig.presenter_view = true;
    // Needed for the text as well: describe() reads both slides only from a picture of the FEED
    // size.
    rig.ndi_format = FEED;
    rig.frame(93700ms);
    EXPECT_EQ(rig.calls(), (std::vector<std::string>{"NA start", "NA picture p0", "NP start", "NP picture p0+p1"}));
    EXPECT_FALSE(rig.ndi.audience_error);
    EXPECT_FALSE(rig.ndi.presenter_error);
}

TEST(FeedDriver, PresenterHashCoversTheStateBytes) {
    // SipHash-1-3 (keys 0) of the bytes laid out by hand.
    std::string bytes(34, '\0');
    // The layout is 1 byte for the first argument, 8 each for the next three, 1 for the flag and 8
    // for the generation, 34 in all. Numbers are little-endian, so small values fill only the
    // lowest byte; bytes 9 to 16 hold the third argument, 0 here.
    bytes[0] = 4;
    bytes[1] = 7;                               // page 7
    bytes[17] = 8;                              // min(page count, page + 1)
    bytes[25] = 1;                              // next page in the picture
    bytes[26] = 2;                              // generation 2
    EXPECT_EQ(presenter_state_hash(4, 7, 0, 8, true, 2), platform::siphash13_zero_keys(bytes));
    // The flag must change the hash, or the presenter picture would not go out again when the next
    // page arrives.
    EXPECT_NE(presenter_state_hash(4, 7, 0, 8, false, 2), presenter_state_hash(4, 7, 0, 8, true, 2));
    EXPECT_NE(presenter_state_hash(1, 7, 1, 8, false, 0), presenter_state_hash(1, 7, 2, 8, false, 0));
}

}  // namespace
}  // namespace pralune::test
