// The feed driver over the real NDI sender and the stand-in runtime: what a receiver of
// the audience feed gets while the operator presents.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ndi_output/ndi_feed_sender.h"
#include "ndi_standin.h"
#include "outputs/feed_driver.h"

namespace pralune {
namespace {

using namespace std::chrono_literals;

// Opaque picture of one colour, four bytes a pixel in R, G, B, A order.
PageImage solid(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint64_t w, std::uint64_t h) {
    PageImage image{std::vector<std::uint8_t>(w * h * 4), w, h};
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = r;
        image.pixels[i + 1] = g;
        image.pixels[i + 2] = b;
        image.pixels[i + 3] = 255;
    }
    return image;
}

// Bytes B, G, R, A of the feed pixel (x, y) of a 64-pixel-wide picture.
std::array<std::uint8_t, 4> at(const std::vector<std::uint8_t>& px, std::size_t x, std::size_t y) {
    // Rows are 64 pixels wide: (4, 4) starts at byte (4 * 64 + 4) * 4 = 1040.
    const std::size_t i = (y * 64 + x) * 4;
    // A picture that is too short gives four zeros. Their alpha of 0 matches no expected pixel, so
    // the check fails instead of reading past the end.
    if (i + 4 > px.size()) return {};
    return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

TEST(NdiFeed, AReceiverGetsThePageWithItsPenThenBlackThenTheLogo) {
    unsetenv("PRALUNE_STANDIN_NDI_FAIL");
    const test::NdiStandin& standin = test::NdiStandin::get();
    standin.reset();

    PageLruCache cache;
    cache.insert(0, std::make_shared<PageImage>(solid(10, 120, 230, 64, 36)));
    // On a 64 x 36 feed this runs from x = 16 to x = 48 at y = 18: (32, 18) lies on the stroke,
    // (4, 4) and (32, 30) beside it.
    const std::vector<PenStroke> strokes{PenStroke{{{0.25f, 0.5f}, {0.75f, 0.5f}}}};
    const PageImage logo = solid(250, 200, 40, 64, 36);

    FeedSettings settings;
    settings.mode = FeedMode::Ndi;
    settings.ndi_name = "Pralune (Audience)";
    // The size of the page and the logo, so neither is scaled or gets bars.
    settings.ndi_format = {64, 36, 30};
    FeedScene scene;
    scene.cache = &cache;
    scene.page_count = 1;
    scene.generation = 1;
    scene.loaded = true;
    scene.strokes = strokes;
    scene.logo_generation = 1;
    scene.logo_pixels = PixelsView{&logo.pixels, 64, 36};

    NdiOutputs ndi;
    OmtOutputs omt;
    const FeedStarters starters{start_ndi_feed, {}};
    auto now = std::chrono::steady_clock::now();
    // Time is handed in and moves 16 ms a call, without sleeping.
    auto frame = [&] { drive_network_feeds(ndi, omt, settings, scene, starters, now += 16ms); };

    frame();
    ASSERT_TRUE(ndi.audience) << ndi.audience_error.value_or("");
    StandinNdiCreate created{};
    ASSERT_TRUE(standin.last_create(created));
    EXPECT_STREQ(created.name, "Pralune (Audience)");
    using Px = std::array<std::uint8_t, 4>;
    // The page colour 10, 120, 230 arrives as 230, 120, 10.
    EXPECT_TRUE(standin.wait_for_frame([](const StandinNdiFrame& f, const std::vector<std::uint8_t>& px) {
        return f.width == 64 && f.height == 36 && at(px, 4, 4) == Px{230, 120, 10, 255} &&
               at(px, 32, 18) == Px{0, 0, 255, 255} && at(px, 32, 30) == Px{230, 120, 10, 255};
    })) << "the page in B, G, R order with the stroke burnt in red";

    scene.black = true;  // B
    frame();
    EXPECT_TRUE(standin.wait_for_frame([](auto&, auto& px) { return test::all_pixels_are(px, 0, 0, 0, 255); }));

    scene.black = false;
    scene.logo = true;
    frame();
    // The logo colour 250, 200, 40, also with red and blue swapped.
    EXPECT_TRUE(standin.wait_for_frame([](auto&, auto& px) { return test::all_pixels_are(px, 40, 200, 250, 255); }));

    settings.mode = FeedMode::Off;
    frame();
    EXPECT_FALSE(ndi.audience);
    // Checked without waiting: the runtime's sender must be gone once the call that turned the
    // feed off returns.
    EXPECT_EQ(standin.counts().destroys, 1u);
}

}  // namespace
}  // namespace pralune
