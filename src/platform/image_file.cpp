/*
 * Reads and writes pictures through the stb libraries, with whole files held in memory on both
 * sides. Reading loads the file, checks the size in its header, and only then decodes. Writing
 * checks the picture, encodes it into a buffer by the path's extension, and writes that buffer in
 * one go, so an encoding failure leaves the target file untouched. PNG goes through
 * encode_png_rgba, the other formats through stb's callback writers.
 */
#include "platform/image_file.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cctype>

#include "platform/whole_file.h"

namespace pralune::platform {

namespace {

// 268,435,456 pixels, which is 1 GiB at four bytes each. A picture of 16384 by 16384 is exactly at
// the limit and passes.
constexpr std::uint64_t MAX_IMAGE_PIXELS = 1ull << 28;

std::string lowered_extension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// stb calls this repeatedly with pieces of the encoded file; `context` is the byte vector that
// collects them in order.
void append_bytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::expected<RgbaImage, std::string> read_image_file(const std::filesystem::path& path) {
    // The limit is the largest int, because stb takes the length as an int in the casts below.
    auto read = read_whole_file(path, (1ull << 31) - 1);
    if (!read) return std::unexpected(read.error());
    const std::vector<std::uint8_t>& bytes = *read;
    int w = 0, h = 0, channels = 0;
    // Sizes come from the file: check them before anything is allocated for the pixels.
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels)) {
        return std::unexpected(std::string(stbi_failure_reason() ? stbi_failure_reason() : "unknown image format"));
    }
    // Widened to 64 bits before multiplying, as the product of two ints could overflow.
    if (w <= 0 || h <= 0 || std::uint64_t(w) * std::uint64_t(h) > MAX_IMAGE_PIXELS) {
        return std::unexpected(std::string("image too large"));
    }
    // The 4 asks for RGBA whatever the file holds; `channels` receives the file's own count and is
    // not used.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!pixels) return std::unexpected(std::string(stbi_failure_reason() ? stbi_failure_reason() : "decode failed"));
    RgbaImage image;
    image.width = static_cast<std::uint32_t>(w);
    image.height = static_cast<std::uint32_t>(h);
    // Copied out before stb's buffer is freed.
    image.pixels.assign(pixels, pixels + std::size_t(w) * std::size_t(h) * 4);
    stbi_image_free(pixels);
    return image;
}

std::expected<void, std::string> write_image_file(const std::filesystem::path& path, const RgbaImage& image) {
    // The encoders get only the width and height, not the buffer's length, so a short buffer would
    // be read past its end.
    if (image.width == 0 || image.height == 0 ||
        image.pixels.size() != std::size_t(image.width) * image.height * 4) {
        return std::unexpected(std::string("empty or malformed picture"));
    }
    const std::string ext = lowered_extension(path);
    if (ext == ".png") {
        auto png = encode_png_rgba(image.pixels, image.width, image.height);
        if (!png) return std::unexpected(png.error());
        return write_whole_file(path.string(), std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
    }
    std::vector<std::uint8_t> bytes;
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    int ok = 0;
    if (ext == ".jpg" || ext == ".jpeg") {
        // 90 is the JPEG quality out of 100. JPEG has no alpha, so transparency is lost.
        ok = stbi_write_jpg_to_func(append_bytes, &bytes, w, h, 4, image.pixels.data(), 90);
    } else if (ext == ".bmp") {
        ok = stbi_write_bmp_to_func(append_bytes, &bytes, w, h, 4, image.pixels.data());
    } else if (ext == ".tga") {
        ok = stbi_write_tga_to_func(append_bytes, &bytes, w, h, 4, image.pixels.data());
    } else {
        return std::unexpected("unsupported image format: " + (ext.empty() ? std::string("(no extension)") : ext));
    }
    if (!ok) return std::unexpected(std::string("image encoding failed"));
    return write_whole_file(path.string(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace pralune::platform
