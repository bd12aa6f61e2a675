/*
 * Sets two process-wide glibc malloc thresholds once, at 4194304 and 16777216 bytes, however many
 * threads call.
 */
#include "platform/allocator_tuning.h"

#include <malloc.h>

#include <mutex>

namespace pralune::platform {

void return_freed_memory() {
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 4 << 20);
        mallopt(M_TRIM_THRESHOLD, 16 << 20);
    });
}

}  // namespace pralune::platform
