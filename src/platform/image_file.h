#pragma once
// Image files by extension: reading any format the image library knows (PNG, JPEG, BMP, GIF,
// TGA, ...) into 8-bit straight RGBA, and writing RGBA pictures as PNG, JPEG, BMP or TGA.
#include <expected>
#include <filesystem>
#include <string>

#include "platform/png_codec.h"

namespace pralune::platform {

// Decodes an image file to straight (not premultiplied) 8-bit RGBA.
std::expected<RgbaImage, std::string> read_image_file(const std::filesystem::path& path);

// Writes `image` in the format that the path's extension names (".png", ".jpg"/".jpeg",
// ".bmp", ".tga", letters in any case). Fails for any other extension or a failed write.
std::expected<void, std::string> write_image_file(const std::filesystem::path& path, const RgbaImage& image);

}  // namespace pralune::platform
