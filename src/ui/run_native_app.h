#pragma once
#include <expected>
#include <string>

namespace pralune::ui {

// Opens the main window and runs the operator application until the window closes.
// Fails with the window shell's error, or, in QA capture mode, when no picture was written.
std::expected<void, std::string> run_native_app();

}  // namespace pralune::ui
