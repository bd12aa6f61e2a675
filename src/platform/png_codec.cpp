#include "platform/png_codec.h"

#include <spng.h>

#include <memory>
#include <new>
#include <string>

namespace pralune::platform {
namespace {

struct CtxDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxDeleter>;

// The fast settings: no row filter and stored (uncompressed) deflate blocks. The file is
// read back at once and deleted, so its size matters less than the time: writing costs
// the same for every picture whatever it shows, and the reader only copies the rows out.
constexpr int FAST_FILTER = SPNG_FILTER_CHOICE_NONE;
constexpr int FAST_LEVEL = 0;

// The encoder hands its output over a piece at a time, straight into the result.
int append_output(spng_ctx*, void* user, void* data, std::size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(user);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    try {
        out->insert(out->end(), bytes, bytes + length);
    } catch (const std::bad_alloc&) {
        return SPNG_EMEM;
    }
    return 0;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> encode_png_rgba(std::span<const std::uint8_t> rgba,
                                                                       std::uint32_t width,
                                                                       std::uint32_t height, PngEffort effort) {
    if (width == 0 || height == 0) return std::unexpected(std::string("invalid image size"));
    if (rgba.size() != static_cast<std::uint64_t>(width) * height * 4) {
        return std::unexpected(std::string("pixel buffer does not match the image size"));
    }
    Ctx ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) return std::unexpected(std::string("out of memory"));
    std::vector<std::uint8_t> out;
    if (int err = spng_set_png_stream(ctx.get(), &append_output, &out)) {
        return std::unexpected(std::string(spng_strerror(err)));
    }
    if (effort == PngEffort::Fast) {
        // Stored blocks hold every row with its filter byte; room for their small headers
        // on top makes this the only allocation, with no copy as the file grows.
        const std::uint64_t stored = static_cast<std::uint64_t>(height) * (static_cast<std::uint64_t>(width) * 4 + 1);
        try {
            out.reserve(static_cast<std::size_t>(stored + stored / 1024 + 4096));
        } catch (const std::bad_alloc&) {
            return std::unexpected(std::string("out of memory"));
        }
        spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, FAST_FILTER);
        spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, FAST_LEVEL);
    }
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    if (int err = spng_set_ihdr(ctx.get(), &ihdr)) return std::unexpected(std::string(spng_strerror(err)));
    if (int err = spng_encode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE)) {
        return std::unexpected(std::string(spng_strerror(err)));
    }
    return out;
}

std::expected<RgbaImage, std::string> decode_png_rgba(std::span<const std::uint8_t> png, PngDecodeLimits limits) {
    Ctx ctx(spng_ctx_new(0));
    if (!ctx) return std::unexpected(std::string("out of memory"));
    spng_set_crc_action(ctx.get(), SPNG_CRC_USE, SPNG_CRC_USE);
    if (int err = spng_set_png_buffer(ctx.get(), png.data(), png.size())) {
        return std::unexpected(std::string(spng_strerror(err)));
    }
    spng_ihdr ihdr{};
    if (int err = spng_get_ihdr(ctx.get(), &ihdr)) return std::unexpected(std::string(spng_strerror(err)));
    if (ihdr.width > limits.max_width) return std::unexpected("image too wide: " + std::to_string(ihdr.width) + " px");
    if (static_cast<std::uint64_t>(ihdr.width) * ihdr.height > limits.max_pixels) {
        return std::unexpected("image too large: " + std::to_string(ihdr.width) + " x " + std::to_string(ihdr.height));
    }
    std::size_t size = 0;
    if (int err = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size)) {
        return std::unexpected(std::string(spng_strerror(err)));
    }
    RgbaImage image;
    image.width = ihdr.width;
    image.height = ihdr.height;
    image.pixels.resize(size);
    if (int err = spng_decode_image(ctx.get(), image.pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS)) {
        return std::unexpected(std::string(spng_strerror(err)));
    }
    return image;
}

}  // namespace pralune::platform
