/*
 * Finds the NDI runtime library, looks up its entry points and starts it, at most once per
 * process. The first call of ndi_runtime_result runs start_runtime, which loads the library,
 * checks the processor and then initialises; the outcome stays in a static. A failure is stored in
 * the same way and is not tried again. The list of places to search is shared state behind a mutex
 * and is read during that one start.
 */
#include "ndi_output/ndi_runtime.h"

#include <mutex>

#include "platform/dynamic_library.h"
#include "platform/program_path.h"

namespace pralune {
namespace {

// Built on first use, so it is ready even for a call made while another source file's statics are
// being initialised.
std::mutex& files_mutex() {
    static std::mutex m;
    return m;
}

// Returns a reference to shared state: hold files_mutex for as long as it is used. The first call
// fills in the default places.
std::vector<std::string>& runtime_files() {
    static std::vector<std::string> files = default_ndi_runtime_files();
    return files;
}

template <class Fn>
std::expected<void, std::string> look_up(const platform::DynamicLibrary& library, const char* name, Fn& slot) {
    auto address = library.symbol(name);
    if (!address) return std::unexpected(address.error());
    // The slot's type alone decides the signature and nothing compares it with the library, so the
    // declarations in NdiRuntimeApi must match the runtime's C functions exactly.
    slot = reinterpret_cast<Fn>(*address);
    return {};
}

std::expected<NdiRuntimeApi, std::string> load_runtime() {
    std::vector<std::string> files;
    {
        std::lock_guard lock(files_mutex());
        // Copied so that the lock is not held while libraries are opened.
        files = runtime_files();
    }
    const std::string failure = std::string("NDI: falha ao carregar runtime ") + kNdiRuntimeFile + ": ";
    std::string errors;
    for (const std::string& file : files) {
        auto library = platform::DynamicLibrary::open(file);
        if (!library) {
            // Each place that fails adds its reason, giving "first; second" if none opens.
            errors += (errors.empty() ? "" : "; ") + library.error();
            continue;
        }
        NdiRuntimeApi api;
        // The search ends at the first library that opens. If it lacks one of these names, the
        // error for the first missing one is returned and later places are not tried.
        for (auto step : {look_up(*library, "NDIlib_is_supported_CPU", api.is_supported_cpu),
                          look_up(*library, "NDIlib_initialize", api.initialize),
                          look_up(*library, "NDIlib_send_create", api.send_create),
                          look_up(*library, "NDIlib_send_get_tally", api.send_get_tally),
                          look_up(*library, "NDIlib_send_send_video_v2", api.send_video_v2),
                          look_up(*library, "NDIlib_send_destroy", api.send_destroy)}) {
            if (!step) return std::unexpected(failure + step.error());
        }
        // The runtime stays loaded for the life of the process.
        platform::keep_loaded_until_exit(std::move(*library));
        return api;
    }
    if (errors.empty()) errors = "nenhum local de busca";
    return std::unexpected(failure + errors);
}

std::expected<NdiRuntimeApi, std::string> start_runtime() {
    auto api = load_runtime();
    if (!api) return api;
    if (!api->is_supported_cpu()) return std::unexpected(std::string("NDI: CPU não suporta requisitos do runtime"));
    if (!api->initialize()) {
        return std::unexpected(std::string("NDI: falha ao inicializar biblioteca: ") + "NotSupported");
    }
    return api;
}

}  // namespace

std::vector<std::string> default_ndi_runtime_files() {
    std::vector<std::string> files;
    // A blank or relative entry in the library path would make the bare name reach the current folder.
    if (platform::standard_search_skips_current_folder()) files.push_back(kNdiRuntimeFile);
    if (const auto program = platform::program_file_path()) {
        files.push_back((program->parent_path() / kNdiRuntimeFile).string());
    }
    return files;
}

void set_ndi_runtime_files(std::vector<std::string> files) {
    std::lock_guard lock(files_mutex());
    runtime_files() = std::move(files);
}

const std::expected<NdiRuntimeApi, std::string>& ndi_runtime_result() {
    // NDI_RUNTIME_RESULT: written once, read by every start for the life of the process.
    static const std::expected<NdiRuntimeApi, std::string> NDI_RUNTIME_RESULT = start_runtime();
    return NDI_RUNTIME_RESULT;
}

void ndi_runtime_init() { (void)ndi_runtime_result(); }

}  // namespace pralune
