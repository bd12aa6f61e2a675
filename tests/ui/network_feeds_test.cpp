// The feed driver as App::update runs it: what it reads from the App and what it asks of
// the window.
#include <gtest/gtest.h>

#include "support/fake_feed_senders.h"
#include "ui/header_bar.h"
#include "ui/network_feeds.h"
#include "ui_rig.h"

namespace pralune::test {
namespace {

// The world is shared with the fake starters: a test sets its busy flag or start error to steer
// the senders, and reads back from it what the feeds did.
struct FeedsRig : AppRig {
    std::shared_ptr<FeedWorld> world = std::make_shared<FeedWorld>();

    ui::App& open_deck() {
        ui::App& a = create({"pralune", "--pdf", pdf("deck.pdf")});
        // The fakes have to be in place before the first frame runs, so that the feeds are started
        // through them.
        a.services.feed_starters = fake_starters(world);
        deliver_open(3);
        frame(1ms);
        deliver_page(0);
        frame(2ms);
        // Calls recorded while the deck opened are thrown away, so a test sees only what its own
        // steps cause.
        world->take();
        return a;
    }

    // Taking the calls also clears them, so each use reports what happened since the last one.
    // Size, strokes and laser are added only where the call has them, which lets a plain string
    // comparison also prove their absence.
    std::vector<std::string> calls() {
        std::vector<std::string> out;
        for (const auto& c : world->take()) {
            std::string s = c.feed + " " + c.what;
            if (c.picture) s += " " + std::to_string(c.picture->width) + "x" + std::to_string(c.picture->height);
            if (!c.strokes.empty()) s += " strokes=" + std::to_string(c.strokes.size());
            if (c.laser) s += " laser";
            out.push_back(s);
        }
        return out;
    }
};

TEST(NetworkFeeds, AppFrameHandsTheFeedsTheSlideWithItsPenAndTheCuts) {
    FeedsRig rig;
    ui::App& app = rig.open_deck();
    app.preferences.network_output_mode = ui::NetworkOutputMode::Ndi;
    app.preferences.send_presenter_view = true;
    app.preferences.ndi_width = 640;
    app.preferences.ndi_height = 360;
    app.controller.strokes[0] = {PenStroke{{{0.1f, 0.1f}, {0.9f, 0.9f}}}};
    // The stroke still being drawn is sent along with the finished one on page 0, which makes the
    // strokes=2 expected below.
    app.controller.current_stroke = {{0.2f, 0.2f}, {0.4f, 0.4f}};
    rig.frame(3ms);
    // The presenter picture has the 640 x 360 set in the preferences, while the audience picture
    // comes at the slide's own 40 x 30.
    EXPECT_EQ(rig.calls(), (std::vector<std::string>{"Pralune (Audience) start", "Pralune (Audience) picture 40x30 strokes=2",
                                                     "Pralune (Presenter) start", "Pralune (Presenter) picture 640x360"}));
    rig.frame(4ms);
    EXPECT_TRUE(rig.calls().empty()) << "an unchanged slide is not sent again";

    // The rest drives the feeds alone: the other steps of a frame would undo the scene.
    auto drive = [&](std::chrono::milliseconds at) { ui::drive_network_feeds(app, rig.port, rig.start + at); };
    // The laser is set before the logo scene on purpose: it must not show on the logo or the
    // preview, and appears only once the slide is back.
    app.controller.laser = SlidePoint{0.5f, 0.5f};

    // The logo screen with a decoded logo: the logo picture, on both feeds.
    app.logo_pixels = ui::Picture{8, 4, std::vector<std::uint8_t>(8 * 4 * 4, 9)};
    app.logo_generation = 7;
    app.controller.screen_logo = true;
    drive(5ms);
    EXPECT_EQ(rig.calls(), (std::vector<std::string>{"Pralune (Audience) picture 8x4", "Pralune (Presenter) picture 8x4"}));

    // While the next PDF loads, its preview stands in for the audience picture.
    app.controller.screen_logo = false;
    app.loading_transition = true;
    app.loading_path = "/decks/next.pdf";
    // The preview held is for the same path as the one loading, so it belongs to the deck that
    // comes next.
    app.held_preview_path = "/decks/next.pdf";
    app.preview_pixels = ui::Picture{6, 2, std::vector<std::uint8_t>(6 * 2 * 4, 5)};
    drive(6ms);
    // Only the audience gets the preview; the presenter feed goes back from the logo to its own
    // view.
    EXPECT_EQ(rig.calls(), (std::vector<std::string>{"Pralune (Audience) picture 6x2", "Pralune (Presenter) picture 640x360"}));
    // The deck is still loading, but with the preference off the audience returns to the current
    // slide with its pen and laser.
    app.preferences.show_next_preview_while_loading = false;
    drive(7ms);
    EXPECT_EQ(rig.calls(), (std::vector<std::string>{"Pralune (Audience) picture 40x30 strokes=2 laser"}));
}

TEST(NetworkFeeds, RefusedPicturesAndStartRetriesAskForARepaint) {
    FeedsRig rig;
    ui::App& app = rig.open_deck();
    app.preferences.network_output_mode = ui::NetworkOutputMode::Omt;
    // A busy world makes the senders refuse pictures, so the feed needs a later frame to try
    // again.
    rig.world->busy = true;
    rig.port.clear();
    rig.frame(3ms);
    // The delay is searched for among all requests, since other steps of the frame may ask for
    // repaints too.
    EXPECT_NE(std::find(rig.port.repaints_after.begin(), rig.port.repaints_after.end(), REFUSED_RETRY),
              rig.port.repaints_after.end());

    app.preferences.network_output_mode = ui::NetworkOutputMode::Ndi;
    rig.world->ndi_start_error = "NDI: timeout ao iniciar sender";
    // Clearing here keeps the refused picture's request from the frame before out of the next
    // check.
    rig.port.clear();
    rig.frame(4ms);
    EXPECT_EQ(app.ndi_outputs.audience_error, "NDI: timeout ao iniciar sender");
    EXPECT_NE(std::find(rig.port.repaints_after.begin(), rig.port.repaints_after.end(), START_RETRY_FIRST),
              rig.port.repaints_after.end());
    // The badge is built from the app's state, so it has to be read after the frame that stored
    // the error.
    EXPECT_EQ(ui::network_status_badge(app).text, "NDI ERR");
}

}  // namespace
}  // namespace pralune::test
