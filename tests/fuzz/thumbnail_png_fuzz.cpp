// The PNG a thumbnail helper wrote, read back into a page picture.
#include <cstdint>
#include <span>

#include "controller/thumbnail_helper.h"
#include "fuzz/fuzz_check.h"
#include "platform/png_codec.h"
#include "render_engine/first_page_png.h"
#include "render_engine/render_size.h"

using pralune::fuzz::check;

// Refusing the input is a fine outcome; a picture that is accepted must keep to the size limits
// and match a plain decode of the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> png(data, size);
    const auto image = pralune::read_thumbnail_png(png);
    if (!image) return 0;
    const pralune::PageImage& picture = **image;
    check(picture.width > 0 && picture.height > 0, "a picture has pixels");
    check(picture.width <= pralune::FIRST_PAGE_MAX_WIDTH, "no wider than the helper writes");
    // Widening the width first makes the product 64-bit, so a huge size cannot wrap round and pass
    // as a small one.
    check(std::uint64_t{picture.width} * picture.height <= pralune::MAX_RENDER_PIXELS, "within the render cap");
    check(picture.pixels.size() == std::uint64_t{picture.width} * picture.height * 4, "four bytes a pixel");

    // Against the straight colours: alpha kept, transparent black, opaque untouched,
    // colours only ever darkened.
    const auto straight = pralune::platform::decode_png_rgba(png);
    // Equal sizes are checked before the loop because it indexes both buffers with the same i.
    check(straight.has_value() && straight->pixels.size() == picture.pixels.size(), "the plain decode agrees");
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
        const std::uint8_t alpha = straight->pixels[i + 3];
        check(picture.pixels[i + 3] == alpha, "alpha is kept");
        for (std::size_t c = 0; c < 3; ++c) {
            const std::uint8_t before = straight->pixels[i + c];
            const std::uint8_t after = picture.pixels[i + c];
            // Alpha 0 must give 0 and alpha 255 the same value. In between only the upper bound is
            // checked, so no rounding is prescribed: at alpha 128, a colour of 200 may come out as
            // 100 or 101, but not as 201.
            check(alpha == 0 ? after == 0 : alpha == 255 ? after == before : after <= before,
                  "premultiplied colours");
        }
    }
    return 0;
}
