/*
 * Names a thumbnail's texture after its path's hash, zero-padded to sixteen digits.
 */
#include "ui/path_hash.h"

#include <fmt/format.h>

#include "platform/siphash.h"

namespace pralune::ui {

std::string thumbnail_texture_name(std::string_view path) {
    return fmt::format("playlist_thumb_{:016x}", platform::path_hash(path));
}

}  // namespace pralune::ui
