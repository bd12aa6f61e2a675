// The page pictures' resize: flat colour stays flat, the same size gives the same bytes, and
// an edge stays sharp and in its place, at the sizes the views shrink and grow pages to.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "outputs/lanczos_resize.h"

namespace pralune {
namespace {

std::vector<std::uint8_t> resized(const std::vector<std::uint8_t>& pixels, std::uint32_t w, std::uint32_t h,
                                  std::uint32_t out_w, std::uint32_t out_h, unsigned threads = 1,
                                  VectorLevel level = VectorLevel::Sse2) {
    std::vector<std::uint8_t> out(std::size_t(out_w) * out_h * 4, 7);
    resize_lanczos3(RgbaSource{pixels.data(), w, h}, out.data(), out_w, out_h, std::size_t(out_w) * 4, threads, level);
    return out;
}

struct SizeCase {
    std::uint32_t width, height, out_width, out_height;
};

// A portrait page into a 4:3 projector, a 16:9 one into its window, a strong shrink, a
// growth, and a picture narrower than the kernel.
const SizeCase SIZES[] = {{128, 166, 78, 101}, {192, 108, 189, 106}, {300, 40, 31, 5}, {20, 30, 31, 44}, {3, 2, 1, 1}};

TEST(LanczosResize, FlatColourStaysFlatAndOpaque) {
    for (const SizeCase& c : SIZES) {
        std::vector<std::uint8_t> pixels;
        for (std::uint32_t i = 0; i < c.width * c.height; ++i) pixels.insert(pixels.end(), {200, 17, 96, 255});
        const auto out = resized(pixels, c.width, c.height, c.out_width, c.out_height);
        for (std::size_t i = 0; i < out.size(); i += 4) {
            ASSERT_EQ((std::vector<int>{out[i], out[i + 1], out[i + 2], out[i + 3]}), (std::vector<int>{200, 17, 96, 255}))
                << c.width << "x" << c.height << " to " << c.out_width << "x" << c.out_height << " at pixel " << i / 4;
        }
    }
}

std::vector<std::uint8_t> varied_pixels(std::uint32_t count) {
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t i = 0; i < count; ++i) {
        pixels.insert(pixels.end(), {std::uint8_t(i * 7), std::uint8_t(i * 13), std::uint8_t(i * 29), 255});
    }
    return pixels;
}

TEST(LanczosResize, TheSameSizeKeepsEveryByte) {
    const auto pixels = varied_pixels(37 * 23);
    EXPECT_EQ(resized(pixels, 37, 23, 37, 23), pixels);
}

// Rows shared out in runs, and the AVX2 path where the host has it: the bytes of the plain
// path on one thread.
TEST(LanczosResize, EveryThreadCountAndVectorLevelGivesTheSameBytes) {
    const auto pixels = varied_pixels(128 * 166);
    const auto alone = resized(pixels, 128, 166, 78, 101);
    for (const unsigned threads : {2u, 3u, 4u, 64u}) EXPECT_EQ(resized(pixels, 128, 166, 78, 101, threads), alone) << threads;
    if (host_vector_level() < VectorLevel::Avx2) GTEST_SKIP() << "this processor has no AVX2";
    EXPECT_EQ(resized(pixels, 128, 166, 78, 101, 3, VectorLevel::Avx2), alone);
}

// Black left half, white right half, shrunk to 0.6: the step stays where it was, within a
// pixel, and the rings beside it stay inside 0..255.
TEST(LanczosResize, AnEdgeStaysSharpAndInPlace) {
    const std::uint32_t w = 100, h = 4, out_w = 60;
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint8_t v = x < 50 ? 0 : 255;
            pixels.insert(pixels.end(), {v, v, v, 255});
        }
    }
    const auto out = resized(pixels, w, h, out_w, h);
    for (std::uint32_t x = 0; x < out_w; ++x) {
        const int v = out[x * 4];
        if (x <= 28) {
            EXPECT_LE(v, 16) << x;
        } else if (x >= 31) {
            EXPECT_GE(v, 239) << x;
        }
    }
    EXPECT_GT(int(out[30 * 4]) - int(out[29 * 4]), 100) << "the step is spread over more than two pixels";
}

}  // namespace
}  // namespace pralune
