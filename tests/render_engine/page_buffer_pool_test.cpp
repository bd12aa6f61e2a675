/*
 * Checks how page pixel buffers are recycled: a released page hands its buffer to the pool, and a
 * later page of the same size takes it back. kept_bytes counts only idle buffers, within limits on
 * number and bytes.
 */
#include "render_engine/page_buffer_pool.h"

#include <gtest/gtest.h>

#include <vector>

namespace pralune {
namespace {

TEST(PageBufferPool, AReleasedBufferServesTheNextPageOfItsSizeOnly) {
    auto pool = PageBufferPool::create();
    auto first = pool->make_page(64, 32);
    ASSERT_EQ(first->pixels.size(), 64u * 32 * 4);
    // Kept only for comparing addresses; it is not read through after the page is released.
    const std::uint8_t* buffer = first->pixels.data();
    first.reset();
    EXPECT_EQ(pool->kept_bytes(), 64u * 32 * 4);

    // 32 x 65 pixels need 8320 bytes, while the idle buffer has 8192.
    auto other_size = pool->make_page(32, 64 + 1);
    EXPECT_NE(other_size->pixels.data(), buffer);
    auto same_size = pool->make_page(64, 32);
    EXPECT_EQ(same_size->pixels.data(), buffer);
    EXPECT_EQ(same_size->width, 64u);
    EXPECT_EQ(same_size->height, 32u);
    EXPECT_EQ(pool->kept_bytes(), 0u);
}

TEST(PageBufferPool, KeepsAFewBuffersWithinItsByteBoundAndOutlivesNothing) {
    auto pool = PageBufferPool::create();
    {
        std::vector<std::shared_ptr<PageImage>> pages;
        // All six pages are alive together, so they need six separate buffers, which are then
        // released at once.
        for (int i = 0; i < 6; ++i) pages.push_back(pool->make_page(100, 100));
    }
    EXPECT_EQ(pool->kept_bytes(), PageBufferPool::MAX_BUFFERS * 100 * 100 * 4);

    // A page larger than the whole bound is freed, not kept.
    pool->make_page(4000, 4000).reset();
    EXPECT_LE(pool->kept_bytes(), PageBufferPool::MAX_BYTES);
    EXPECT_EQ(pool->kept_bytes(), PageBufferPool::MAX_BUFFERS * 100 * 100 * 4);

    // A page let go after its pool is gone is simply freed.
    auto late = pool->make_page(10, 10);
    // The page must not rely on the pool still existing when it is released.
    pool.reset();
    late.reset();
}

}  // namespace
}  // namespace pralune
