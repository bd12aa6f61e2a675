#pragma once

namespace pralune::platform {

// Lets the C allocator keep freed blocks of up to 128 MiB for reuse instead of handing each
// back to the system. Rendered pages are such blocks, made and dropped many times a second;
// returned to the system, every new page faults in fresh memory, which costs more than
// rendering it (measured: 16 ms becomes about 190 ms per letter page at 1920 px on the
// build VM). Process-wide and idempotent.
void keep_large_blocks_for_reuse();

}  // namespace pralune::platform
