#pragma once
// Pixel buffers of pages nobody holds any more, kept for the next page of the same size.
// Fresh memory costs more to fault in than a page costs to render (measured: 16 ms becomes
// about 190 ms per letter page at 1920 px on the build VM), and the page cache drops one
// page for each it takes in, so a few kept buffers serve every render of a deck while the
// rest of the freed memory goes back to the system. Thread-safe: pages are made on the
// render thread and let go wherever their last reference goes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "render_engine/page_image.h"

namespace pralune {

class PageBufferPool : public std::enable_shared_from_this<PageBufferPool> {
public:
    // At most this many buffers and bytes are kept; a buffer that does not fit is freed.
    static constexpr std::size_t MAX_BUFFERS = 3;
    static constexpr std::size_t MAX_BYTES = std::size_t{48} << 20;

    // Made through create() only: pages hold the pool weakly.
    static std::shared_ptr<PageBufferPool> create();

    // A page image of width x height whose pixel buffer (width * height * 4 bytes, contents
    // unspecified) comes back here when its last reference goes, also after the pool is
    // gone (then it is freed). Throws std::bad_alloc when the memory cannot be had.
    std::shared_ptr<PageImage> make_page(std::uint64_t width, std::uint64_t height);

    // Bytes of the buffers kept now.
    std::size_t kept_bytes() const;

private:
    PageBufferPool() = default;
    void give_back(std::vector<std::uint8_t> pixels);

    mutable std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> kept_;  // guarded by mutex_, oldest first
};

}  // namespace pralune
