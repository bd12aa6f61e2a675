#pragma once
#include <string>
#include <string_view>

namespace pralune::ui {

// "playlist_thumb_" and the path hash (platform/siphash.h) as 16 lower-case hexadecimal digits.
std::string thumbnail_texture_name(std::string_view path);

}  // namespace pralune::ui
