#pragma once
// PNG encoding and decoding of 8-bit RGBA pictures.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace pralune::platform {

struct RgbaImage {
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes, R, G, B, A, rows top to bottom
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// How hard the encoder works: Small is the library's default (every row filter tried,
// default compression), for files that are kept; Fast is no row filter and no compression
// (a larger file, made and read in a fraction of the time), for a file that is read back
// at once and deleted.
enum class PngEffort { Small, Fast };

// Encodes width x height RGBA pixels (rows of exactly width * 4 bytes).
std::expected<std::vector<std::uint8_t>, std::string> encode_png_rgba(std::span<const std::uint8_t> rgba,
                                                                       std::uint32_t width,
                                                                       std::uint32_t height,
                                                                       PngEffort effort = PngEffort::Small);

// The largest picture a decode accepts, checked against the header before anything is allocated.
struct PngDecodeLimits {
    std::uint32_t max_width = UINT32_MAX;
    std::uint64_t max_pixels = 1ull << 28;
};

// Decodes any PNG into 8-bit RGBA; pictures beyond `limits` are refused.
std::expected<RgbaImage, std::string> decode_png_rgba(std::span<const std::uint8_t> png,
                                                      PngDecodeLimits limits = {});

}  // namespace pralune::platform
