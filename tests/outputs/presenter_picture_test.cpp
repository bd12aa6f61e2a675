/*
 * Tests composing a presenter view, with the current page on the left and an optional next page on
 * the right over opaque black. Solid pages let the layout be checked pixel by pixel, while noise
 * pages reveal a difference in a single byte between thread counts or used buffers; the one-thread
 * result in a new buffer is the reference for both. Copying and blitting are tested on their own
 * at the end: the copy keeps alpha, whereas the blit and the composed view set it to 255.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "outputs/presenter_picture.h"

namespace pralune {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

PageImage solid_page(std::uint32_t w, std::uint32_t h, Rgba colour) {
    PageImage page;
    page.width = w;
    page.height = h;
    page.pixels.reserve(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i) page.pixels.insert(page.pixels.end(), colour.begin(), colour.end());
    return page;
}

struct Rect {
    std::uint32_t x, y, w, h;
    // The right and bottom edges are exclusive, so a zero-size rectangle contains no pixel.
    bool contains(std::uint32_t px, std::uint32_t py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

struct LayoutCase {
    std::uint32_t feed_w, feed_h;
    std::uint32_t page_w, page_h;
    bool with_next;
    Rect current, next;
};

TEST(ComposePresenterFeed, LaysOutCurrentAndNextOnOpaqueBlack) {
    // Page alphas below 255 must not reach the output: every pixel comes out opaque.
    const Rgba current_colour{200, 10, 10, 128}, next_colour{10, 200, 10, 77};
    // In the first case the margins and the gap are 24: 24 + 1208 + 24 = 1256 and 1256 + 640 + 24
    // = 1920. Scaling by 1208 / 1920 turns 1080 rows into 679.5, rounded to 680 and centred at
    // (1080 - 680) / 2 = 200. Without a next page the current one still gets the same 1208
    // columns, so 1440 x 1080 becomes 1208 x 906.
    const LayoutCase cases[] = {
        {1920, 1080, 1920, 1080, true, {24, 200, 1208, 680}, {1256, 360, 640, 360}},
        {1280, 720, 1920, 1080, true, {16, 133, 806, 453}, {838, 240, 426, 240}},
        {1920, 1080, 1440, 1080, false, {24, 87, 1208, 906}, {}},
        // Tiny feed: the 0.01 scale floor makes the current page larger than its area,
        // and the next page runs past the right edge and is clipped.
        {100, 100, 1920, 1080, true, {8, 44, 18, 11}, {64, 8, 148, 84}},
        // Both inside the canvas, the current page reaching under the next one.
        {264, 60, 1920, 100, true, {8, 29, 18, 2}, {18, 23, 240, 13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.feed_w << "x" << c.feed_h << " page " << c.page_w << "x" << c.page_h);
        const PageImage current = solid_page(c.page_w, c.page_h, current_colour);
        const PageImage next = solid_page(c.page_w, c.page_h, next_colour);
        const auto out = compose_presenter_feed(c.feed_w, c.feed_h, current, c.with_next ? &next : nullptr);
        ASSERT_TRUE(out.has_value());
        ASSERT_EQ(out->width, c.feed_w);
        ASSERT_EQ(out->height, c.feed_h);
        ASSERT_EQ(out->pixels.size(), std::size_t{c.feed_w} * c.feed_h * 4);
        std::size_t wrong = 0;
        for (std::uint32_t y = 0; y < c.feed_h; ++y) {
            for (std::uint32_t x = 0; x < c.feed_w; ++x) {
                Rgba want{0, 0, 0, 255};
                if (c.current.contains(x, y)) want = {current_colour[0], current_colour[1], current_colour[2], 255};
                // Testing this after the current page lets the next page win where they overlap:
                // in the 264 x 60 case, columns 18 to 25 of rows 29 and 30 lie in both.
                if (c.with_next && c.next.contains(x, y)) want = {next_colour[0], next_colour[1], next_colour[2], 255};
                const std::uint8_t* p = out->pixels.data() + (std::size_t{y} * c.feed_w + x) * 4;
                // The increment runs only on a mismatch, so wrong counts them all while just the
                // first five are printed.
                if (Rgba{p[0], p[1], p[2], p[3]} != want && wrong++ < 5) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(p[0]) << "," << int(p[1]) << ","
                                  << int(p[2]) << "," << int(p[3]);
                }
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(ComposePresenterFeed, PagesWithTooFewPixelsGiveImagemInvalida) {
    const PageImage good = solid_page(16, 9, {1, 2, 3, 255});
    PageImage empty;  // 0 x 0, no pixels
    PageImage short_page = good;
    // Dropping four bytes leaves 143 of the 16 * 9 = 144 pixels, the smallest shortage there can
    // be.
    short_page.pixels.resize(short_page.pixels.size() - 4);
    EXPECT_EQ(compose_presenter_feed(1280, 720, empty, nullptr).error(), "Imagem invalida");
    EXPECT_EQ(compose_presenter_feed(1280, 720, short_page, &good).error(), "Imagem invalida");
    EXPECT_EQ(compose_presenter_feed(1280, 720, good, &short_page).error(), "Imagem invalida");
    EXPECT_TRUE(compose_presenter_feed(1280, 720, good, &good).has_value());
}

PageImage noise_page(std::uint32_t w, std::uint32_t h, unsigned seed) {
    PageImage page;
    page.width = w;
    page.height = h;
    // The C++ standard fixes the mt19937 sequence for a given seed, so a failure repeats with the
    // same bytes on another machine.
    std::mt19937 random(seed);
    page.pixels.resize(std::size_t{w} * h * 4);
    for (std::uint8_t& b : page.pixels) b = static_cast<std::uint8_t>(random());
    return page;
}

TEST(ComposePresenterFeed, EveryThreadCountGivesTheSameBytes) {
    struct Case {
        std::uint32_t feed_w, feed_h, page_w, page_h;
        bool with_next;
    };
    const Case cases[] = {
        {1920, 1080, 419, 593, true},   // portrait, both pages shrunk
        {333, 77, 101, 143, true},      // odd sides, fewer rows than two runs
        {1921, 1079, 1208, 680, true},  // the current page at its own size
        {641, 359, 97, 61, false},      // grown, no next page
        {9, 5, 31, 17, true},           // fewer rows than one run
        {100, 100, 1920, 1080, true},   // pages past the canvas
        {264, 60, 1920, 100, true},     // the current page reaching under the next one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.feed_w << "x" << c.feed_h << " page " << c.page_w << "x" << c.page_h);
        // No feed width in the cases is 7, so the two pages get different noise and mixing them up
        // would show.
        const PageImage current = noise_page(c.page_w, c.page_h, c.feed_w), next = noise_page(c.page_w, c.page_h, 7);
        const PageImage* shown_next = c.with_next ? &next : nullptr;
        const auto alone = compose_presenter_feed(c.feed_w, c.feed_h, current, shown_next, 1);
        ASSERT_TRUE(alone.has_value());
        // A count of 0 is accepted and must match the one-thread bytes too; 9 is more than the
        // five rows of the smallest feed.
        for (unsigned threads : {0u, 2u, 3u, 4u, 9u}) {
            const auto shared = compose_presenter_feed(c.feed_w, c.feed_h, current, shown_next, threads);
            ASSERT_TRUE(shared.has_value());
            EXPECT_TRUE(shared->pixels == alone->pixels) << threads << " threads";
        }
        // Made in a used buffer of the same size, or of another size: what it held is gone.
        const std::size_t bytes = alone->pixels.size();
        // 0x5A is neither the 0 nor the 255 of the background, so a byte left over there would
        // show, whether the buffer fits, is too short or is too long.
        for (const std::size_t used : {bytes, bytes / 2 + 4, bytes * 2}) {
            const auto again = compose_presenter_feed(c.feed_w, c.feed_h, current, shown_next, 3,
                                                      std::vector<std::uint8_t>(used, 0x5A));
            ASSERT_TRUE(again.has_value());
            EXPECT_TRUE(again->pixels == alone->pixels) << "in a used buffer of " << used << " bytes";
        }
    }
}

TEST(CopyPageImageRgba, TakesSidesAsAtLeastOneAndRefusesShortPages) {
    EXPECT_EQ(copy_page_image_rgba(PageImage{}).error(), "Imagem invalida");
    PageImage one;  // 0 x 0 with one pixel counts as 1 x 1
    one.pixels = {9, 8, 7, 6};
    const auto copied = copy_page_image_rgba(one);
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->width, 1u);
    EXPECT_EQ(copied->height, 1u);
    // The alpha of 6 comes through unchanged, unlike in the composed view.
    EXPECT_EQ(copied->pixels, (std::vector<std::uint8_t>{9, 8, 7, 6}));
    PageImage surplus = solid_page(2, 2, {1, 1, 1, 1});
    // Five pixels for a 2 x 2 page pass because a surplus is allowed; cutting them to three below
    // makes the same page fail.
    surplus.pixels.resize(5 * 4, 0);
    EXPECT_TRUE(copy_page_image_rgba(surplus).has_value());
    surplus.pixels.resize(3 * 4);
    EXPECT_FALSE(copy_page_image_rgba(surplus).has_value());
}

TEST(BlitRgba, CopiesColourSetsAlphaAndClipsAtTheEdges) {
    std::vector<std::uint8_t> canvas(4 * 4 * 4, 0);
    RgbaImage source{{10, 11, 12, 0, 20, 21, 22, 0, 30, 31, 32, 0, 40, 41, 42, 0, 50, 51, 52, 0, 60, 61, 62, 0}, 3, 2};
    blit_rgba(canvas, 4, 4, source, 2, 3);
    std::vector<std::uint8_t> want(4 * 4 * 4, 0);
    // Placed at column 2 of row 3 in a 4 x 4 canvas, the 3 x 2 source loses its third column and
    // its second row. The two pixels left start at byte (3 * 4 + 2) * 4 = 56, with their alpha
    // raised from 0 to 255.
    const std::uint8_t row3[] = {10, 11, 12, 255, 20, 21, 22, 255};
    std::copy(std::begin(row3), std::end(row3), want.begin() + (3 * 4 + 2) * 4);
    EXPECT_EQ(canvas, want);
    // An image of width 0 has nothing to copy, and column 4 is just past the right edge, so
    // neither call may change the canvas.
    blit_rgba(canvas, 4, 4, RgbaImage{{}, 0, 2}, 0, 0);
    blit_rgba(canvas, 4, 4, source, 4, 0);
    EXPECT_EQ(canvas, want);
}

}  // namespace
}  // namespace pralune
