#pragma once
// The PDFium library file the program carries, written out when no installed copy binds.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/private_folder.h"

namespace pralune {

// The whole library file, embedded at build time.
std::span<const std::uint8_t> pdfium_stored_copy();

// The folder name for a binding thread: "pralune_ThreadId_N_".
std::string pdfium_stored_copy_folder_name(std::uint64_t thread_number);

// The stored copy written out for loading. When the thread's folder was refused, the copy
// sits in a stand-in folder made for this binding alone, and both go once this does (a
// loaded library stays mapped without its file).
struct PlacedStoredCopy {
    platform::PrivateTempFolder folder;
    std::filesystem::path file;
};

// Puts the stored copy as "libpdfium.so" into a private folder named for the thread under
// `temp_folder`. A file already there is kept only when its bytes equal the stored copy and
// nobody but the user or root can write it; otherwise the copy is written beside it and
// renamed into place, so a concurrent binder never sees half a file. Nothing when no
// private folder or whole file can be had (the binding then fails this attempt).
std::optional<PlacedStoredCopy> place_pdfium_stored_copy(const std::filesystem::path& temp_folder,
                                                         std::uint64_t thread_number);

}  // namespace pralune
