#include "platform/allocator_tuning.h"

#include <malloc.h>

#include <mutex>

namespace pralune::platform {

void keep_large_blocks_for_reuse() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Fixed values also stop glibc's own threshold from moving.
        mallopt(M_MMAP_THRESHOLD, 128 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
    });
}

}  // namespace pralune::platform
