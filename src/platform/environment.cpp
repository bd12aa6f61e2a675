/*
 * Copies a variable out of getenv's storage, so a later setenv cannot change it.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace pralune::platform {

std::optional<std::string> read_process_env(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace pralune::platform
