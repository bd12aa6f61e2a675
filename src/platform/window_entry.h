#pragma once
// The contract between the program and its window module (libpralune_window.so): the
// module's file, its one entry point and what that entry gives back. Both sides include
// this, so neither includes the other.
#include <string>

namespace pralune {

// Why the interactive program ended badly.
struct NativeAppFailure {
    enum class Kind {
        WindowShell,  // the window shell could not start or failed while running
        QaCapture,    // a "--qa-capture" run ended without writing its picture
    };
    Kind kind = Kind::WindowShell;
    std::string text;
};

namespace platform {

// The module's file name, looked for in the program's own folder only.
inline constexpr const char* WINDOW_MODULE_FILE = "libpralune_window.so";
// Its one entry point: runs the window program; false with `failure` filled when it ended badly.
inline constexpr const char* WINDOW_MODULE_ENTRY = "pralune_run_window";
using WindowModuleEntry = bool (*)(NativeAppFailure* failure);

}  // namespace platform
}  // namespace pralune
