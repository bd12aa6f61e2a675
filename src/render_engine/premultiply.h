#pragma once
#include <cstdint>
#include <span>

namespace pralune {

// Straight RGBA bytes to the premultiplied form of a PageImage, in place: alpha 255 stays
// as it is, alpha 0 becomes all zeros, other alphas scale each colour in linear light
// (sRGB decoded, multiplied, encoded again, rounded). Opaque blocks are only read, so
// a rendered page costs one reading pass.
void premultiply_rgba(std::span<std::uint8_t> rgba);

}  // namespace pralune
