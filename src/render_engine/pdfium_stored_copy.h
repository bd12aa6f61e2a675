#pragma once
// The PDFium library file the program carries, written out when no installed copy binds.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace pralune {

// The whole library file, embedded at build time.
std::span<const std::uint8_t> pdfium_stored_copy();

// The folder name for a binding thread: "pralune_ThreadId_N_".
std::string pdfium_stored_copy_folder_name(std::uint64_t thread_number);

// Puts the stored copy as "libpdfium.so" into a private folder named for the thread under
// `temp_folder` and gives its path. A file already there is kept only when its bytes equal
// the stored copy; otherwise the copy is written beside it and renamed into place, so a
// concurrent binder never sees half a file. Nothing when no private folder or whole file
// can be had (the binding then fails this attempt).
std::optional<std::filesystem::path> place_pdfium_stored_copy(const std::filesystem::path& temp_folder,
                                                              std::uint64_t thread_number);

}  // namespace pralune
