#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace pralune {

// A rendered page: width x height pixels, 4 bytes each in the order R, G, B, A,
// premultiplied alpha, rows top to bottom, each row exactly width * 4 bytes.
// Made once and never changed; shared as SharedPageImage.
struct PageImage {
    std::vector<std::uint8_t> pixels;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

using SharedPageImage = std::shared_ptr<const PageImage>;

}  // namespace pralune
