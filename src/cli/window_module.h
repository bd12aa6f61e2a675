#pragma once
// The window program (SDL, OpenGL, Dear ImGui and the screens) is a module loaded only on
// the window path, so the command-line modes start without that dependency tree.
#include <expected>

#include "ui/run_native_app.h"

namespace pralune::cli {

// The module's file name, looked for in the program's own folder only.
inline constexpr const char* WINDOW_MODULE_FILE = "libpralune_window.so";
// Its one entry point: runs the window program; false with `failure` filled when it ended badly.
inline constexpr const char* WINDOW_MODULE_ENTRY = "pralune_run_window";
using WindowModuleEntry = bool (*)(NativeAppFailure* failure);

// Loads the module and runs the window program. A module that cannot be loaded is a window
// shell failure carrying the loader's text.
std::expected<void, NativeAppFailure> run_window_module();

}  // namespace pralune::cli
