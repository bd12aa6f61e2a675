/*
 * Tests a path by whether stat succeeds, so a dangling link fails.
 */
#include "platform/file_metadata.h"

#include <sys/stat.h>

namespace pralune::platform {

bool path_metadata_readable(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace pralune::platform
