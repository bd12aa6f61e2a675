#pragma once

namespace pralune::platform {

// Keeps the memory of freed page-sized buffers (a rendered page is megabytes) in the
// process instead of handing it back to the system after every render, so the next
// render does not fault every page of its buffers in again. Call once at start.
void keep_freed_page_buffers();

}  // namespace pralune::platform
