#pragma once
// Finding, loading and initialising PDFium. The library is initialised once per process
// at a time: a binding holds that initialisation until it is destroyed, and a second
// binding in the same process waits for it.
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/poisonable_mutex.h"
#include "render_engine/pdfium_api.h"

namespace pralune {

// Held for the whole of every binding, so two bindings in one process never search, write
// or load at the same time. A binding that failed inside leaves it poisoned: later ones
// give "PDFIUM_INIT_LOCK poisoned: " and the lock's text.
extern platform::PoisonableMutex PDFIUM_INIT_LOCK;

inline constexpr std::string_view PDFIUM_BIND_FAILED = "Failed to bind to PDFium";
inline constexpr std::string_view PDFIUM_BIND_FAILED_CAPTION = "Pralune - Erro de Inicialização";
// What PDFium needs of the system besides itself, named wherever a failure points the user to it.
inline constexpr std::string_view PDFIUM_RUNTIME_LIBRARIES = "libc6 e libgcc-s1";
// The box text shown before PDFIUM_BIND_FAILED, ending with the version.
std::string pdfium_bind_failed_text();

// Where a binding looks for the library.
struct PdfiumSearch {
    // Tried in order; a bare name goes through the system's standard library search. A path
    // is tried only when nobody but the user or root can write the file or its folder.
    std::vector<std::string> libraries;
    // Last resort: the copy the program carries, written under `temp_folder`.
    bool stored_copy = true;
    // Empty: the system's temporary folder.
    std::filesystem::path temp_folder;
};

// The program's own order: "libpdfium.so" by the standard search, then beside the running
// program, then the stored copy. The current folder is never searched: the standard search
// is left out when LD_LIBRARY_PATH would lead it there.
PdfiumSearch default_pdfium_search();

// A loaded library, its entry points, and the process-wide initialisation it holds.
class PdfiumBinding {
public:
    // Runs under PDFIUM_INIT_LOCK. The first location that loads and provides every entry
    // point wins. When none does, the error box is shown (blocking this thread) and the
    // result is PDFIUM_BIND_FAILED.
    static std::expected<std::unique_ptr<PdfiumBinding>, std::string> bind(const PdfiumSearch& search);

    PdfiumBinding(const PdfiumBinding&) = delete;
    PdfiumBinding& operator=(const PdfiumBinding&) = delete;
    // Ends the library's initialisation, gives the process-wide hold up, unloads the file.
    ~PdfiumBinding();

    const pdfium::Api& api() const { return api_; }

private:
    PdfiumBinding(platform::DynamicLibrary library, const pdfium::Api& api);

    platform::DynamicLibrary library_;
    pdfium::Api api_;
};

}  // namespace pralune
