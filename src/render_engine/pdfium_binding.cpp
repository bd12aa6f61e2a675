#include "render_engine/pdfium_binding.h"

#include <optional>
#include <semaphore>

#include "platform/allocator_tuning.h"
#include "platform/message_box.h"
#include "platform/program_path.h"
#include "platform/temporary_folder.h"
#include "platform/threads.h"
#include "platform/trusted_file.h"
#include "platform/version.h"
#include "render_engine/pdfium_stored_copy.h"

namespace pralune {

platform::PoisonableMutex PDFIUM_INIT_LOCK;

namespace {

constexpr const char* LIBRARY_NAME = "libpdfium.so";

// The library's process-wide initialisation: taken with FPDF_InitLibrary, given up after
// FPDF_DestroyLibrary. A semaphore, because an engine may be released on another thread
// than the one that bound it.
std::binary_semaphore& library_initialisation() {
    static std::binary_semaphore initialisation{1};
    return initialisation;
}

struct LoadedLibrary {
    platform::DynamicLibrary library;
    pdfium::Api api;
};

std::optional<LoadedLibrary> try_load(const std::string& file) {
    // A path (not a bare name for the system's search) must be a place nobody else can write.
    if (file.find('/') != std::string::npos && !platform::writable_only_by_user_or_root(file)) return std::nullopt;
    auto library = platform::DynamicLibrary::open(file);
    if (!library) return std::nullopt;
    auto api = pdfium::look_up_api(*library);
    if (!api) return std::nullopt;  // unloaded as `library` goes
    return LoadedLibrary{std::move(*library), *api};
}

std::optional<LoadedLibrary> load_stored_copy(const PdfiumSearch& search) {
    std::optional<std::filesystem::path> temp =
        search.temp_folder.empty() ? platform::temporary_folder() : std::optional(search.temp_folder);
    if (!temp) return std::nullopt;
    auto placed = place_pdfium_stored_copy(*temp, platform::current_thread_number());
    if (!placed) return std::nullopt;
    // A copy in a stand-in folder goes with `placed` once loaded (or refused).
    return try_load(placed->file.string());
}

std::optional<LoadedLibrary> search_library(const PdfiumSearch& search) {
    for (const auto& file : search.libraries) {
        if (auto loaded = try_load(file)) return loaded;
    }
    if (search.stored_copy) return load_stored_copy(search);
    return std::nullopt;
}

}  // namespace

std::string pdfium_bind_failed_text() {
    return "Falha ao carregar PDFium.\nTente usar o pacote Portable .zip (com libpdfium.so) ou instale as "
           "bibliotecas de execução " +
           std::string(PDFIUM_RUNTIME_LIBRARIES) + ".\nby Ostrevo | " + std::string(version_text());
}

PdfiumSearch default_pdfium_search() {
    PdfiumSearch search;
    if (platform::standard_search_skips_current_folder()) search.libraries.emplace_back(LIBRARY_NAME);
    if (auto program = platform::program_file_path(); program && program->has_parent_path()) {
        search.libraries.push_back((program->parent_path() / LIBRARY_NAME).string());
    }
    return search;
}

std::expected<std::unique_ptr<PdfiumBinding>, std::string> PdfiumBinding::bind(const PdfiumSearch& search) {
    auto lock = PDFIUM_INIT_LOCK.lock();
    if (!lock) return std::unexpected("PDFIUM_INIT_LOCK poisoned: " + lock.error());
    // Bound engines render pages: large blocks made and freed at a high rate, which should
    // not stay with the process once freed.
    platform::return_freed_memory();
    auto loaded = search_library(search);
    if (!loaded) {
        platform::show_error_box(std::string(PDFIUM_BIND_FAILED_CAPTION), pdfium_bind_failed_text());
        return std::unexpected(std::string(PDFIUM_BIND_FAILED));
    }
    return std::unique_ptr<PdfiumBinding>(new PdfiumBinding(std::move(loaded->library), loaded->api));
}

PdfiumBinding::PdfiumBinding(platform::DynamicLibrary library, const pdfium::Api& api)
    : library_(std::move(library)), api_(api) {
    // Waits here while another engine in this process holds the library initialised.
    library_initialisation().acquire();
    api_.init_library();
}

PdfiumBinding::~PdfiumBinding() {
    api_.destroy_library();
    library_initialisation().release();
    // library_ unloads as the members go.
}

}  // namespace pralune
