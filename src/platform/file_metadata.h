#pragma once
// Metadata of a path, used as an existence test.
#include <string>

namespace pralune::platform {

// True when the system can read the metadata of `path` (following links): it exists and
// every folder on the way can be searched.
bool path_metadata_readable(const std::string& path);

}  // namespace pralune::platform
