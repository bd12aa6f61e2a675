/*
 * Recycles pixel buffers between page images. make_page takes a kept buffer of exactly the needed
 * size or allocates one, and the deleter of the shared pointer passes it to give_back when the
 * last reference goes. The mutex guards the kept list, and make_page allocates pixels outside it.
 */
#include "render_engine/page_buffer_pool.h"

#include <algorithm>

namespace pralune {

std::shared_ptr<PageBufferPool> PageBufferPool::create() {
    return std::shared_ptr<PageBufferPool>(new PageBufferPool());
}

std::shared_ptr<PageImage> PageBufferPool::make_page(std::uint64_t width, std::uint64_t height) {
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    std::vector<std::uint8_t> pixels;
    {
        std::lock_guard lock(mutex_);
        const auto same = std::find_if(kept_.begin(), kept_.end(), [&](const auto& b) { return b.size() == bytes; });
        if (same != kept_.end()) {
            pixels = std::move(*same);
            kept_.erase(same);
        }
    }
    // A reused buffer still holds the old page's pixels; only a fresh one is zeroed here.
    if (pixels.size() != bytes) pixels.resize(bytes);
    auto image = std::make_unique<PageImage>();
    image->width = width;
    image->height = height;
    image->pixels = std::move(pixels);
    // Weak, so that a page still held does not keep the pool alive.
    std::weak_ptr<PageBufferPool> pool = weak_from_this();
    return std::shared_ptr<PageImage>(image.release(), [pool](PageImage* page) {
        if (auto owner = pool.lock()) owner->give_back(std::move(page->pixels));
        delete page;
    });
}

std::size_t PageBufferPool::kept_bytes() const {
    std::lock_guard lock(mutex_);
    std::size_t total = 0;
    for (const auto& b : kept_) total += b.size();
    return total;
}

void PageBufferPool::give_back(std::vector<std::uint8_t> pixels) {
    // Turned away before the loop below, which would otherwise empty the whole list for a buffer
    // that can never fit.
    if (pixels.empty() || pixels.size() > MAX_BYTES) return;
    std::lock_guard lock(mutex_);
    // Counts the incoming buffer too: with two of 19,084,800 bytes kept (1920 x 2485 pages), a
    // third makes 57,254,400, over the limit of 50,331,648, so the oldest goes.
    std::size_t total = pixels.size();
    for (const auto& b : kept_) total += b.size();
    // The oldest go first: a new render width leaves buffers nobody asks for again.
    while (!kept_.empty() && (kept_.size() >= MAX_BUFFERS || total > MAX_BYTES)) {
        total -= kept_.front().size();
        kept_.erase(kept_.begin());
    }
    kept_.push_back(std::move(pixels));
}

}  // namespace pralune
