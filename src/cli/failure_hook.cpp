/*
 * Gives uncaught failures a visible report: the terminate handler describes the current exception,
 * passes the text to platform::report_failure and aborts, while the installed hook puts such a
 * text in an error box.
 */
#include "cli/failure_hook.h"

#include <atomic>
#include <cstdlib>
#include <exception>

#include "platform/message_box.h"
#include "platform/threads.h"
#include "platform/version.h"

namespace pralune::cli {
namespace {

std::string terminate_description() {
    // Null when terminate was reached with no exception being handled, for example by destroying a
    // joinable std::thread.
    const std::exception_ptr current = std::current_exception();
    if (!current) return "std::terminate";
    try {
        // An exception_ptr cannot be inspected directly; rethrowing it lets the catch clauses sort
        // it by type.
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        return std::string("std::terminate:\n") + e.what();
    } catch (...) {
        return "std::terminate:\nunknown exception";
    }
}

[[noreturn]] void on_terminate() {
    // A failure inside the hook itself must not loop back here.
    thread_local bool reporting = false;
    if (!reporting) {
        reporting = true;
        platform::report_failure(terminate_description());
    }
    // A terminate handler must not return, and a nested entry on this thread comes straight here.
    std::abort();
}

}  // namespace

std::string panic_message_text(const std::string& description) {
    return "Falha inesperada:\n" + description + "\n\nby Ostrevo | " + std::string(version_text());
}

void panic_message_box(const std::string& description) {
    platform::show_error_box("Pralune - Erro", panic_message_text(description));
}

void install_failure_hook() {
    platform::set_failure_hook(panic_message_box);
    std::set_terminate(on_terminate);
}

}  // namespace pralune::cli
