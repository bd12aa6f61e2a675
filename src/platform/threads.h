#pragma once
#include <cstdint>
#include <expected>
#include <functional>
#include <source_location>
#include <string>
#include <thread>

namespace pralune::platform {

// Process-local thread number: the main thread is 1, other threads get 2, 3, ... in the
// order in which they first ask, so the same start order gives the same numbers every run.
// The first call in the process must come from the main thread (main() calls it first).
std::uint64_t current_thread_number();

// Receives the description of a failure that escaped a thread body (or std::terminate).
using FailureHook = std::function<void(const std::string& description)>;

// Installs the process-wide failure hook, replacing any earlier one.
void set_failure_hook(FailureHook hook);

// Hands a failure description to the installed hook (to standard error when none is set).
void report_failure(const std::string& description);

// "file:line:column" of `where`, then, when there is a message, ":\n" and the message.
std::string failure_description(const std::source_location& where, const std::string& message);

// Runs `body` so that an escaping exception goes to the failure hook and ends only
// this thread; `where` (the thread's start site by default) goes into the description.
void run_guarded(const std::function<void()>& body,
                 std::source_location where = std::source_location::current());

// Lowers the calling thread's share of the processor below the window's thread and the display
// server's (its nice value, its own on Linux, raised by 10), for work done ahead of need such as
// rendering the pages that follow: on a machine of few cores a page turn's picture then reaches
// the screen first, and the thread still has every core nobody else wants. The failure's text
// where the system refuses; the thread then runs as before.
std::expected<void, std::string> run_in_background();

// Starts a detached thread whose body runs guarded.
void spawn_detached(std::function<void()> body,
                    std::source_location where = std::source_location::current());

// Starts a joinable thread whose body runs guarded.
std::thread spawn_joinable(std::function<void()> body,
                           std::source_location where = std::source_location::current());

}  // namespace pralune::platform
