/*
 * Pairs a map for lookup with a deque for eviction order. Both hold the same page numbers, so
 * whatever adds or drops a page changes the two together. Inserting and lowering the capacity
 * share one loop that evicts from the front of the deque.
 */
#include "controller/page_cache.h"

#include <algorithm>
#include <utility>

namespace pralune {

PageLruCache::PageLruCache(std::uint64_t capacity) : capacity_(std::max<std::uint64_t>(capacity, 1)) {}

void PageLruCache::insert(std::uint64_t page, SharedPageImage image) {
    if (pages_.contains(page)) return;
    // Capacity is at least 1, so the subtraction cannot wrap. With capacity 3 and 3 pages held,
    // the oldest leaves before the new one enters.
    evict_while_more_than(capacity_ - 1);
    order_.push_back(page);
    pages_.emplace(page, std::move(image));
}

SharedPageImage PageLruCache::get(std::uint64_t page) const {
    const auto it = pages_.find(page);
    return it == pages_.end() ? nullptr : it->second;
}

bool PageLruCache::contains(std::uint64_t page) const { return pages_.contains(page); }

void PageLruCache::set_capacity(std::uint64_t capacity) {
    capacity_ = std::max<std::uint64_t>(capacity, 1);
    evict_while_more_than(capacity_);
}

void PageLruCache::retain_pages(std::span<const std::uint64_t> keep) {
    const auto dropped = [&](std::uint64_t page) { return std::find(keep.begin(), keep.end(), page) == keep.end(); };
    std::erase_if(pages_, [&](const auto& entry) { return dropped(entry.first); });
    std::erase_if(order_, dropped);
}

void PageLruCache::clear() {
    pages_.clear();
    order_.clear();
}

void PageLruCache::evict_while_more_than(std::uint64_t count) {
    while (order_.size() > count) {
        pages_.erase(order_.front());
        order_.pop_front();
    }
}

}  // namespace pralune
