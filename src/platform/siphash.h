#pragma once
// SipHash (Aumasson and Bernstein), the keyed 64-bit hash behind the texture names of the
// playlist thumbnails and the last-sent state of the network feeds.
#include <cstdint>
#include <string_view>

namespace pralune::platform {

// SipHash-c-d with the 128-bit key (k0, k1), over `bytes`.
std::uint64_t siphash(std::uint64_t k0, std::uint64_t k1, int c_rounds, int d_rounds, std::string_view bytes);
// SipHash-1-3 with both keys 0 over `bytes`.
std::uint64_t siphash13_zero_keys(std::string_view bytes);
// SipHash-1-3 with both keys 0 over the path's bytes followed by the byte 0xFF.
std::uint64_t path_hash(std::string_view path);

}  // namespace pralune::platform
