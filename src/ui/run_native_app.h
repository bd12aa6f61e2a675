#pragma once
#include <expected>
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

// Runs the interactive program until its main window closes. Reads the window options from
// the process's command line.
std::expected<void, NativeAppFailure> run_native_app();

}  // namespace pralune
