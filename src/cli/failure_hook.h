#pragma once
// What the interactive program shows for an unexpected failure on any of its threads.
#include <string>

namespace pralune::cli {

// "Falha inesperada:\n{description}\n\nby Ostrevo | {version}".
std::string panic_message_text(const std::string& description);

// The failure hook: shows the text in an error box on the failing thread and returns once
// it is closed. Several threads may be in here at once, each with its own box.
void panic_message_box(const std::string& description);

// Installs panic_message_box as the process-wide failure hook and routes std::terminate
// (an exception escaping a thread not started through platform/threads.h, a throwing
// noexcept function) to it before the process aborts.
void install_failure_hook();

}  // namespace pralune::cli
