#pragma once
// The controller's store of rendered pages of the current document at the current render
// width. Bounded; evicts in order of first insertion, and reading never refreshes a page.
// UI thread only. Images are shared, never copied.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <unordered_map>

#include "render_engine/page_image.h"

namespace pralune {

class PageLruCache {
public:
    static constexpr std::uint64_t DEFAULT_CAPACITY = 10;

    explicit PageLruCache(std::uint64_t capacity = DEFAULT_CAPACITY);

    // A page that is already cached keeps its image and its place; otherwise the oldest
    // pages make room first.
    void insert(std::uint64_t page, SharedPageImage image);
    // A new reference to the cached image, or null; the eviction order is not touched.
    SharedPageImage get(std::uint64_t page) const;
    bool contains(std::uint64_t page) const;
    // 0 counts as 1; evicts the oldest pages at once while there are too many.
    void set_capacity(std::uint64_t capacity);
    std::uint64_t capacity() const { return capacity_; }
    // Drops every page not in `keep`; the rest keep their order.
    void retain_pages(std::span<const std::uint64_t> keep);
    // Drops every page; the capacity stays.
    void clear();

    std::size_t size() const { return pages_.size(); }
    // Page numbers, oldest first.
    const std::deque<std::uint64_t>& order() const { return order_; }

private:
    void evict_while_more_than(std::uint64_t count);

    std::deque<std::uint64_t> order_;
    std::unordered_map<std::uint64_t, SharedPageImage> pages_;
    std::uint64_t capacity_;
};

// Removes from the UI's page-texture map (any map keyed by page number) every entry whose
// page is no longer cached, so each cached page keeps one texture and the rest go.
template <class TextureMap>
void prune_page_textures(TextureMap& textures, const PageLruCache& cache) {
    for (auto it = textures.begin(); it != textures.end();) {
        if (cache.contains(it->first)) {
            ++it;
        } else {
            it = textures.erase(it);
        }
    }
}

}  // namespace pralune
