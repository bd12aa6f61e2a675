/*
 * Gives access to the embedded library bytes and puts them on disk as a loadable file. Placing
 * opens a private folder named for the thread, keeps a matching file already there or replaces it,
 * and gives nothing when either the folder or the write fails.
 */
#include "render_engine/pdfium_stored_copy.h"

#include <string>

#include "platform/file_replace.h"
#include "platform/trusted_file.h"

extern "C" const std::uint8_t pralune_pdfium_stored_copy_bytes[];
extern "C" const std::uint64_t pralune_pdfium_stored_copy_length;

namespace pralune {

std::span<const std::uint8_t> pdfium_stored_copy() {
    return {pralune_pdfium_stored_copy_bytes, static_cast<std::size_t>(pralune_pdfium_stored_copy_length)};
}

std::string pdfium_stored_copy_folder_name(std::uint64_t thread_number) {
    return "pralune_ThreadId_" + std::to_string(thread_number) + "_";
}

std::optional<PlacedStoredCopy> place_pdfium_stored_copy(const std::filesystem::path& temp_folder,
                                                         std::uint64_t thread_number) {
    auto folder = platform::PrivateTempFolder::open(temp_folder, pdfium_stored_copy_folder_name(thread_number));
    if (!folder) return std::nullopt;
    std::filesystem::path file = folder->path() / "libpdfium.so";
    const auto bytes = pdfium_stored_copy();
    // A copy with the right bytes that others could write would be refused at load: write
    // it again rather than fail the binding.
    const bool reusable = platform::file_holds_bytes(file, bytes) && platform::writable_only_by_user_or_root(file);
    if (!reusable && !platform::replace_file_with_bytes(file, bytes)) return std::nullopt;
    return PlacedStoredCopy{std::move(*folder), std::move(file)};
}

}  // namespace pralune
