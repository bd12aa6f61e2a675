#include "platform/allocator_tuning.h"

#include <malloc.h>

namespace pralune::platform {

void keep_freed_page_buffers() {
    // Buffers up to 32 MiB (a 1920-wide page is 8 MiB) come from the heap, not from mmap,
    // and up to 64 MiB of free heap top stays mapped. Fixed values also stop glibc's own
    // threshold adjustment, which otherwise trims the heap between renders.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

}  // namespace pralune::platform
