/*
 * Loads the window module from the folder of the program's own file, finds its entry function and
 * calls it. A failed step before the call becomes a WindowShell failure with a text, while a
 * failure of the window program itself is passed on as the entry filled it in.
 */
#include "cli/window_module.h"

#include <string>

#include "platform/dynamic_library.h"
#include "platform/program_path.h"

namespace pralune::cli {
namespace {

std::unexpected<NativeAppFailure> shell_failure(std::string text) {
    return std::unexpected(NativeAppFailure{NativeAppFailure::Kind::WindowShell, std::move(text)});
}

}  // namespace

std::expected<void, NativeAppFailure> run_window_module() {
    const auto program = platform::program_file_path();
    if (!program) return shell_failure("cannot find the program's folder to load " + std::string(WINDOW_MODULE_FILE));
    auto opened = platform::DynamicLibrary::open((program->parent_path() / WINDOW_MODULE_FILE).string());
    if (!opened) return shell_failure(opened.error());
    // Never unloaded: threads the window program started may still be running its code
    // while the process ends.
    const auto& module = platform::keep_loaded_until_exit(std::move(*opened));
    auto entry = module.symbol(WINDOW_MODULE_ENTRY);
    if (!entry) return shell_failure(entry.error());
    NativeAppFailure failure;
    // The cast is unchecked: the module's function must have exactly the type WindowModuleEntry,
    // or the call is undefined.
    if (reinterpret_cast<WindowModuleEntry>(*entry)(&failure)) return {};
    return std::unexpected(std::move(failure));
}

}  // namespace pralune::cli
