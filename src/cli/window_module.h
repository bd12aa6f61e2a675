#pragma once
// The window program (SDL, OpenGL, Dear ImGui and the screens) is a module loaded only on
// the window path, so the command-line modes start without that dependency tree.
#include <expected>

#include "platform/window_entry.h"

namespace pralune::cli {

using platform::WINDOW_MODULE_ENTRY;
using platform::WINDOW_MODULE_FILE;
using platform::WindowModuleEntry;

// Loads the module and runs the window program. A module that cannot be loaded is a window
// shell failure carrying the loader's text.
std::expected<void, NativeAppFailure> run_window_module();

}  // namespace pralune::cli
