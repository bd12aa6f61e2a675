#pragma once

namespace pralune::platform {

// Makes the C allocator give freed memory back to the system: blocks of 4 MiB and more are
// mapped on their own and unmapped when freed, and every arena hands back its free top
// beyond 16 MiB. Fixed values, so glibc's own thresholds do not climb with the large blocks
// a render makes; the values are process-wide and so hold for every thread's arena.
// Page buffers, whose fresh pages cost more than a render, are reused by the engine's
// PageBufferPool instead. Idempotent.
void return_freed_memory();

}  // namespace pralune::platform
