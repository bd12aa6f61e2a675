/*
 * Checks that RGBA pixels survive encoding to PNG and decoding back, and that both directions
 * refuse input they cannot handle.
 */
#include "platform/png_codec.h"

#include <gtest/gtest.h>

namespace pralune::platform {
namespace {

TEST(PngCodec, RoundTripKeepsEveryByte) {
    // Six pixels with alphas 255, 128, 0, 40, 4 and 8. Colour under a low or zero alpha must come
    // back too, so premultiplying anywhere on the way would fail.
    std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40, 1, 2, 3, 4, 5, 6, 7, 8};
    for (const PngEffort effort : {PngEffort::Small, PngEffort::Fast}) {
        auto png = encode_png_rgba(rgba, 3, 2, effort);
        ASSERT_TRUE(png) << png.error();
        auto back = decode_png_rgba(*png);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(back->width, 3u);
        EXPECT_EQ(back->height, 2u);
        EXPECT_EQ(back->pixels, rgba);
    }
}

TEST(PngCodec, RefusesBadInput) {
    std::vector<std::uint8_t> rgba(4 * 4, 0);
    EXPECT_FALSE(encode_png_rgba(rgba, 3, 2));  // size mismatch
    std::vector<std::uint8_t> junk = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_FALSE(decode_png_rgba(junk));
    auto png = encode_png_rgba(std::vector<std::uint8_t>(4 * 100 * 100, 9), 100, 100);
    ASSERT_TRUE(png);
    // The image has 100 x 100 = 10000 pixels, one more than allowed here.
    EXPECT_FALSE(decode_png_rgba(*png, 9999));  // over the pixel cap
}

}  // namespace
}  // namespace pralune::platform
