#include "render_engine/premultiply.h"

#include <gtest/gtest.h>

#include <vector>

namespace pralune {
namespace {

TEST(Premultiply, ScalesColoursInLinearLight) {
    std::vector<std::uint8_t> rgba = {
        12, 34, 56, 255,    // opaque: unchanged
        90, 80, 70, 0,      // transparent: all zero
        255, 0, 200, 128,   // half: 188 rather than the 128 of a plain byte product
        100, 100, 100, 1,
    };
    premultiply_rgba(rgba);
    EXPECT_EQ(rgba, (std::vector<std::uint8_t>{12, 34, 56, 255, 0, 0, 0, 0, 188, 0, 147, 128, 2, 2, 2, 1}));
}

}  // namespace
}  // namespace pralune
