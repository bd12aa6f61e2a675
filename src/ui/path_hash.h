#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace pralune::ui {

// SipHash-c-d with the 128-bit key (k0, k1).
std::uint64_t siphash(std::uint64_t k0, std::uint64_t k1, int c_rounds, int d_rounds, std::string_view bytes);
// SipHash-1-3 with both keys 0 over `bytes`.
std::uint64_t siphash13_zero_keys(std::string_view bytes);
// The hash that names a playlist thumbnail: over the path's bytes followed by 0xFF.
std::uint64_t path_hash(std::string_view path);
// "playlist_thumb_" and the path hash as 16 lower-case hexadecimal digits.
std::string thumbnail_texture_name(std::string_view path);

}  // namespace pralune::ui
