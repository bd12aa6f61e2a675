// The tent resize is tuned for speed; these tests hold its bytes to a plain, slow
// transcription of the same arithmetic on sizes that hit every loop edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "outputs/letterbox.h"
#include "outputs/presenter_picture.h"
#include "outputs/triangle_resize.h"

namespace pralune {
namespace {

struct Taps {
    std::vector<std::uint32_t> first;
    std::vector<std::vector<float>> weights;
};

// Tent of radius max(1, ratio) around (d + 0.5) * ratio; positive weights only, normalised.
Taps reference_taps(std::uint32_t source, std::uint32_t destination) {
    const float ratio = static_cast<float>(source) / static_cast<float>(destination);
    const float radius = std::max(1.0f, ratio);
    Taps taps;
    for (std::uint32_t d = 0; d < destination; ++d) {
        const float centre = (static_cast<float>(d) + 0.5f) * ratio;
        std::vector<float> run;
        std::uint32_t first = 0;
        float sum = 0.0f;
        for (std::uint32_t k = 0; k < source; ++k) {
            const float weight = 1.0f - std::fabs(static_cast<float>(k) + 0.5f - centre) / radius;
            if (weight <= 0.0f) continue;
            if (run.empty()) first = k;
            run.push_back(weight);
            sum += weight;
        }
        for (float& w : run) w /= sum;
        taps.first.push_back(first);
        taps.weights.push_back(run);
    }
    return taps;
}

// Rows in exact fixed point (16384 for one, the rounding left on the largest weight),
// then columns in float, tap by tap; rounded half up and limited to 0..255.
std::vector<std::uint8_t> reference_resize(const std::vector<std::uint8_t>& src, std::uint32_t w, std::uint32_t h,
                                           std::uint32_t nw, std::uint32_t nh) {
    const Taps rows = reference_taps(h, nh), cols = reference_taps(w, nw);
    std::vector<std::uint8_t> out(std::size_t{nw} * nh * 4);
    std::vector<float> line(std::size_t{w} * 4);
    for (std::uint32_t y = 0; y < nh; ++y) {
        const auto& rw = rows.weights[y];
        std::vector<std::int32_t> fixed;
        std::int32_t total = 0;
        std::size_t largest = 0;
        for (std::size_t t = 0; t < rw.size(); ++t) {
            fixed.push_back(static_cast<std::int32_t>(std::lround(rw[t] * 16384.0f)));
            total += fixed[t];
            if (fixed[t] > fixed[largest]) largest = t;
        }
        fixed[largest] += 16384 - total;
        for (std::size_t i = 0; i < line.size(); ++i) {
            std::int32_t sum = 0;
            for (std::size_t t = 0; t < fixed.size(); ++t) sum += fixed[t] * src[(rows.first[y] + t) * w * 4 + i];
            line[i] = static_cast<float>(sum) * (1.0f / 16384.0f);
        }
        for (std::uint32_t x = 0; x < nw; ++x) {
            for (std::uint32_t c = 0; c < 4; ++c) {
                float sum = 0.0f;
                for (std::size_t t = 0; t < cols.weights[x].size(); ++t) {
                    sum += cols.weights[x][t] * line[(cols.first[x] + t) * 4 + c];
                }
                const float v = std::clamp(sum, 0.0f, 255.0f) + 0.5f;
                out[(std::size_t{y} * nw + x) * 4 + c] = static_cast<std::uint8_t>(static_cast<std::int32_t>(v));
            }
        }
    }
    return out;
}

std::vector<std::uint8_t> noise(std::uint32_t w, std::uint32_t h, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> px(std::size_t{w} * h * 4);
    // Smooth runs with jumps: sums land on every kind of rounding, and 0 and 255 occur.
    int v = 0;
    for (auto& b : px) {
        v = random() % 7 == 0 ? static_cast<int>(random() % 256) : std::clamp(v + static_cast<int>(random() % 9) - 4, 0, 255);
        b = static_cast<std::uint8_t>(v);
    }
    return px;
}

struct ResizeCase {
    std::uint32_t src_w, src_h, feed_w, feed_h;
};

TEST(TriangleResize, LetterboxMatchesThePlainArithmeticByteForByte) {
    const ResizeCase cases[] = {
        {1920, 2716, 1920, 1080},  // A4 portrait into a full HD feed
        {997, 331, 420, 236},      // both sides shrink by odd ratios
        {37, 23, 402, 300},        // both sides grow
        {301, 17, 126, 90},        // wide and short
        {13, 911, 64, 40},         // tall and thin: a long run of rows per output row
        {1001, 3, 58, 22},         // a few rows spread over many
    };
    unsigned seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.src_w << "x" << c.src_h << " into " << c.feed_w << "x" << c.feed_h);
        const auto src = noise(c.src_w, c.src_h, seed++);
        const auto picture = letterbox_picture(src, c.src_w, c.src_h, c.feed_w, c.feed_h, ResizeFilter::Triangle, "bad");
        ASSERT_TRUE(picture.has_value());
        const LetterboxRect r = picture->rect;
        ASSERT_FALSE(r.width == c.src_w && r.height == c.src_h);
        const auto resized = reference_resize(src, c.src_w, c.src_h, r.width, r.height);
        std::size_t wrong = 0;
        for (std::uint32_t y = 0; y < c.feed_h; ++y) {
            for (std::uint32_t x = 0; x < c.feed_w; ++x) {
                std::uint8_t want[4] = {0, 0, 0, 255};
                if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) {
                    const std::uint8_t* p = resized.data() + (std::size_t{y - r.y} * r.width + (x - r.x)) * 4;
                    want[0] = p[2];
                    want[1] = p[1];
                    want[2] = p[0];
                }
                wrong += !std::equal(want, want + 4, picture->canvas.data() + (std::size_t{y} * c.feed_w + x) * 4);
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
}

// Each vector path the host runs, asked for by name: a path the host would not pick
// itself is still held to the same bytes.
TEST(TriangleResize, EveryVectorLevelMatchesThePlainArithmetic) {
    const ResizeCase cases[] = {
        {1920, 2716, 731, 1032},  // portrait page into the presenter's left area: many column blocks
        {997, 331, 421, 237},     // odd sizes: a tail after the last group of pixels
        {37, 23, 402, 300},       // growing
        {2049, 5, 3, 2},          // a few pixels whose taps span several blocks
    };
    const VectorLevel levels[] = {VectorLevel::Sse2, VectorLevel::Avx2, VectorLevel::Avx512, VectorLevel::Avx512Vnni};
    unsigned seed = 21;
    for (const auto& c : cases) {
        const auto src = noise(c.src_w, c.src_h, seed++);
        auto want = reference_resize(src, c.src_w, c.src_h, c.feed_w, c.feed_h);
        for (std::size_t i = 3; i < want.size(); i += 4) want[i] = 255;
        for (const VectorLevel level : levels) {
            if (level > host_vector_level()) continue;
            SCOPED_TRACE(testing::Message() << c.src_w << "x" << c.src_h << " to " << c.feed_w << "x" << c.feed_h
                                            << " at level " << static_cast<int>(level));
            std::vector<std::uint8_t> out(want.size(), 0);
            resize_triangle(RgbaSource{src.data(), c.src_w, c.src_h}, out.data(), c.feed_w, c.feed_h,
                            std::size_t{c.feed_w} * 4, PixelOrder::RgbOpaque, level);
            std::size_t wrong = 0;
            for (std::size_t i = 0; i < want.size(); ++i) wrong += want[i] != out[i];
            EXPECT_EQ(wrong, 0u);
        }
    }
}

PageImage noise_image(std::uint32_t w, std::uint32_t h, unsigned seed) {
    PageImage page;
    page.width = w;
    page.height = h;
    page.pixels = noise(w, h, seed);
    return page;
}

struct Placed {
    std::uint32_t x, y, w, h;
};

TEST(TriangleResize, PresenterMatchesThePlainArithmeticByteForByte) {
    // 320 x 180 feed: current area 56 x 164 at (8, 8), next column 240 wide at x = 72.
    // A 97 x 61 page shrinks to 56 x 35 on the left and grows to 240 x 151 on the right.
    const PageImage current = noise_image(97, 61, 11), next = noise_image(97, 61, 12);
    const auto out = compose_presenter_feed(320, 180, current, &next);
    ASSERT_TRUE(out.has_value());
    std::vector<std::uint8_t> want(std::size_t{320} * 180 * 4, 0);
    for (std::size_t i = 3; i < want.size(); i += 4) want[i] = 255;
    const std::pair<const PageImage*, Placed> placed[] = {{&current, {8, 72, 56, 35}}, {&next, {72, 14, 240, 151}}};
    for (const auto& [page, at] : placed) {
        const auto resized = reference_resize(page->pixels, 97, 61, at.w, at.h);
        for (std::uint32_t y = 0; y < at.h; ++y) {
            for (std::uint32_t x = 0; x < at.w; ++x) {
                std::uint8_t* p = want.data() + (std::size_t{at.y + y} * 320 + at.x + x) * 4;
                std::copy_n(resized.data() + (std::size_t{y} * at.w + x) * 4, 3, p);
            }
        }
    }
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < want.size(); ++i) wrong += want[i] != out->pixels[i];
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace pralune
