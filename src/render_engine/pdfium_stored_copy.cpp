#include "render_engine/pdfium_stored_copy.h"

#include <string>

#include "platform/file_replace.h"
#include "platform/private_folder.h"

extern "C" const std::uint8_t pralune_pdfium_stored_copy_bytes[];
extern "C" const std::uint64_t pralune_pdfium_stored_copy_length;

namespace pralune {

std::span<const std::uint8_t> pdfium_stored_copy() {
    return {pralune_pdfium_stored_copy_bytes, static_cast<std::size_t>(pralune_pdfium_stored_copy_length)};
}

std::string pdfium_stored_copy_folder_name(std::uint64_t thread_number) {
    return "pralune_ThreadId_" + std::to_string(thread_number) + "_";
}

std::optional<std::filesystem::path> place_pdfium_stored_copy(const std::filesystem::path& temp_folder,
                                                              std::uint64_t thread_number) {
    auto folder = platform::ensure_private_folder(temp_folder / pdfium_stored_copy_folder_name(thread_number));
    if (!folder) return std::nullopt;
    std::filesystem::path file = *folder / "libpdfium.so";
    const auto bytes = pdfium_stored_copy();
    if (platform::file_holds_bytes(file, bytes)) return file;
    if (!platform::replace_file_with_bytes(file, bytes)) return std::nullopt;
    return file;
}

}  // namespace pralune
