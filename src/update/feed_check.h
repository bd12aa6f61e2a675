#pragma once
// Turns a downloaded feed body into the outcome of an update check.
#include <cstddef>
#include <string_view>

#include "update/update_status.h"

namespace pralune::update {

// Largest feed body accepted, in bytes.
inline constexpr std::size_t MAX_FEED_BYTES = 262144;

// Checks the size, reads the record, checks it is meant for this program, then compares
// its version with `local_version` (already trimmed).
UpdateStatus parse_update_feed(std::string_view body, std::string_view local_version);

}  // namespace pralune::update
