/*
 * Exercises a page image cache that evicts by order of insertion rather than by use, together with
 * the helper that prunes a texture map down to the pages still cached. The table suite builds a
 * cache with a case's capacity, runs the case's steps on it and compares the complete order, the
 * size and the resulting capacity. Images carry a tag in their width, so a test can tell which one
 * came back. Later tests cover what the table cannot show: shared ownership of images and pruning
 * for both ordered and hashed maps.
 */
#include "controller/page_cache.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace pralune {
namespace {

SharedPageImage image_tagged(std::uint64_t tag) {
    auto image = std::make_shared<PageImage>();
    image->width = tag;
    return image;
}

std::vector<std::uint64_t> order_of(const PageLruCache& cache) { return {cache.order().begin(), cache.order().end()}; }

struct CacheCase {
    // Also serves as the generated test name, so it has to be unique and limited to letters,
    // digits and underscores.
    const char* name;
    std::uint64_t capacity;
    std::function<void(PageLruCache&)> steps;
    std::vector<std::uint64_t> order;  // what is cached afterwards, oldest first
    std::uint64_t final_capacity;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const CacheCase& c, std::ostream* out) { *out << c.name; }

class PageCacheCase : public ::testing::TestWithParam<CacheCase> {};

TEST_P(PageCacheCase, KeepsTheExpectedPagesInInsertionOrder) {
    const auto& c = GetParam();
    PageLruCache cache(c.capacity);
    c.steps(cache);
    EXPECT_EQ(order_of(cache), c.order);
    EXPECT_EQ(cache.size(), c.order.size());
    // Checks lookup separately from the order, so a page that is listed but cannot be found still
    // fails.
    for (auto page : c.order) EXPECT_TRUE(cache.contains(page)) << page;
    EXPECT_EQ(cache.capacity(), c.final_capacity);
}

void insert_pages(PageLruCache& cache, std::initializer_list<std::uint64_t> pages) {
    for (auto p : pages) cache.insert(p, image_tagged(p));
}

// The duplicate case shows why position matters: after 0, 1, 0, 2 the order is 0, 1, 2, and
// inserting 3 evicts 0. Had the second 0 moved to the back, 1 would have gone instead and {0, 2,
// 3} would remain.
INSTANTIATE_TEST_SUITE_P(
    Operations, PageCacheCase,
    ::testing::Values(
        CacheCase{"fourth_insert_evicts_the_first_even_when_read", 3,
                  [](PageLruCache& c) {
                      insert_pages(c, {0, 1, 2});
                      // Under a policy that refreshes pages on reading, these reads would make
                      // page 0 the newest and page 1 the victim; the expected {1, 2, 3} rules that
                      // out.
                      for (int frame = 0; frame < 3; ++frame) (void)c.get(0);
                      insert_pages(c, {3});
                  },
                  {1, 2, 3}, 3},
        CacheCase{"duplicate_insert_keeps_its_place", 3,
                  [](PageLruCache& c) { insert_pages(c, {0, 1, 0, 2, 3}); }, {1, 2, 3}, 3},
        CacheCase{"capacity_zero_at_construction_counts_as_one", 0,
                  [](PageLruCache& c) { insert_pages(c, {4, 5}); }, {5}, 1},
        CacheCase{"set_capacity_zero_keeps_the_newest", 10,
                  [](PageLruCache& c) {
                      insert_pages(c, {0, 1, 2});
                      // Zero is raised to one here as well, so 0 and 1 are evicted and the newest
                      // page, 2, stays.
                      c.set_capacity(0);
                  },
                  {2}, 1},
        CacheCase{"lowering_capacity_evicts_the_oldest_at_once", 10,
                  [](PageLruCache& c) {
                      insert_pages(c, {0, 1, 2, 3, 4, 5});
                      // Six pages against a limit of five: page 0 has to go now, without waiting
                      // for another insert.
                      c.set_capacity(5);
                  },
                  {1, 2, 3, 4, 5}, 5},
        CacheCase{"raising_capacity_evicts_nothing", 3,
                  [](PageLruCache& c) {
                      insert_pages(c, {0, 1, 2});
                      c.set_capacity(10);
                      insert_pages(c, {3});
                  },
                  {0, 1, 2, 3}, 10},
        CacheCase{"retain_none_empties", 10,
                  [](PageLruCache& c) {
                      insert_pages(c, {0, 1, 2});
                      // Neither page is cached. Retaining filters what is there and must not add
                      // entries for unknown pages.
                      const std::vector<std::uint64_t> keep{7, 8};
                      c.retain_pages(keep);
                  },
                  {}, 10},
        CacheCase{"retain_all_changes_nothing", 10,
                  [](PageLruCache& c) {
                      insert_pages(c, {2, 0, 1});
                      // Deliberately in another order than the inserts: the cache's own order 2,
                      // 0, 1 must survive, not that of this list.
                      const std::vector<std::uint64_t> keep{0, 1, 2};
                      c.retain_pages(keep);
                  },
                  {2, 0, 1}, 10},
        CacheCase{"retain_some_keeps_their_order", 10,
                  [](PageLruCache& c) {
                      insert_pages(c, {5, 3, 4, 1});
                      // Page 9 was never cached and is ignored; 4 is listed before 5, yet 5 stays
                      // first because it was inserted first.
                      const std::vector<std::uint64_t> keep{4, 5, 9};
                      c.retain_pages(keep);
                  },
                  {5, 4}, 10},
        CacheCase{"clear_keeps_the_capacity", 4,
                  [](PageLruCache& c) {
                      insert_pages(c, {0, 1});
                      // Moves the capacity away from its constructed value, so the final 7 proves
                      // that clearing does not fall back to 4.
                      c.set_capacity(7);
                      c.clear();
                  },
                  {}, 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageCache, GetSharesTheFirstImageAndNeverCopies) {
    PageLruCache cache(3);
    const auto first = image_tagged(1);
    cache.insert(0, first);
    cache.insert(0, image_tagged(2));
    // Compares pointers, so an equal copy would fail, as would the image tagged 2 from the second
    // insert.
    EXPECT_EQ(cache.get(0), first);
    EXPECT_EQ(cache.get(9), nullptr);
}

TEST(PageCache, EvictedImageStaysAliveWhileSomeoneHoldsIt) {
    PageLruCache cache(1);
    cache.insert(0, image_tagged(10));
    // This shared pointer is a second owner: eviction drops the cache's reference but cannot free
    // the image.
    const auto held = cache.get(0);
    cache.insert(1, image_tagged(11));
    EXPECT_FALSE(cache.contains(0));
    // Fatal on failure, because the next check dereferences the pointer.
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->width, 10u);
}

template <class Map>
void expect_pruned_to_cache() {
    PageLruCache cache(10);
    Map textures{{2, "page_2"}, {3, "page_3"}, {4, "page_4"}};
    // Nothing is cached yet, so all three textures must go.
    prune_page_textures(textures, cache);
    EXPECT_TRUE(textures.empty());

    textures = {{2, "page_2"}, {3, "page_3"}, {4, "page_4"}};
    insert_pages(cache, {3, 4});
    prune_page_textures(textures, cache);
    // Page 2 is the one key missing from the cache. The extra parentheses keep the commas of the
    // initializer from splitting the macro's arguments.
    EXPECT_EQ(textures, (Map{{3, "page_3"}, {4, "page_4"}}));
}

TEST(PageCache, PruneKeepsOnlyTexturesOfCachedPages) {
    expect_pruned_to_cache<std::map<std::uint64_t, std::string>>();
    expect_pruned_to_cache<std::unordered_map<std::uint64_t, std::string>>();
}

}  // namespace
}  // namespace pralune
