#pragma once
#include "controller/thumbnail_messages.h"

namespace pralune {

// Thread body: serves jobs one at a time in arrival order until every job sender is gone.
// A result nobody receives any more is dropped.
void thumbnail_worker(ThumbnailWorkerArgs args);

}  // namespace pralune
