#pragma once
#include <filesystem>

namespace pralune::platform {

// True when `file` (links resolved) is a regular file that only its owner can write, owned
// by this user or root, in a folder of which the same holds: nobody else can have planted
// or can swap the file. Loaded libraries must come from such places.
bool writable_only_by_user_or_root(const std::filesystem::path& file);

}  // namespace pralune::platform
