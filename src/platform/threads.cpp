/*
 * Starts threads whose escaping exceptions are reported instead of ending the process. Both spawn
 * functions wrap the body in run_guarded, which turns an exception into a description and passes
 * it to report_failure, and from there to the installed hook or standard error. The hook is shared
 * by all threads and guarded by one mutex. Thread numbering and background priority act on the
 * calling thread only.
 */
#include "platform/threads.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>

namespace pralune::platform {
namespace {

std::atomic<std::uint64_t> next_thread_number{1};

constexpr int BACKGROUND_NICE = 10;  // added to the thread's nice value
// The largest nice value Linux accepts: a thread at 0 goes to 10, while one at 15 stops at 19
// instead of 25.
constexpr int LOWEST_NICE = 19;

// A static inside a function is built on first use, so the hook also works during the start-up of
// other global objects.
std::mutex& hook_mutex() {
    static std::mutex m;
    return m;
}

FailureHook& hook_slot() {
    static FailureHook hook;
    return hook;
}

}  // namespace

std::uint64_t current_thread_number() {
    // The initializer runs once per thread, at its first call, so later calls return the same
    // number.
    thread_local std::uint64_t number = next_thread_number.fetch_add(1);
    return number;
}

void set_failure_hook(FailureHook hook) {
    std::lock_guard lock(hook_mutex());
    hook_slot() = std::move(hook);
}

void report_failure(const std::string& description) {
    FailureHook hook;
    {
        // The hook is copied under the lock and called after it is released, so a hook may itself
        // call set_failure_hook or report_failure without deadlocking.
        std::lock_guard lock(hook_mutex());
        hook = hook_slot();
    }
    if (hook) {
        hook(description);
    } else {
        std::fprintf(stderr, "%s\n", description.c_str());
    }
}

std::string failure_description(const std::source_location& where, const std::string& message) {
    std::string text = std::string(where.file_name()) + ":" + std::to_string(where.line()) + ":" +
                       std::to_string(where.column());
    if (!message.empty()) text += ":\n" + message;
    return text;
}

void run_guarded(const std::function<void()>& body, std::source_location where) {
    try {
        body();
    } catch (const std::exception& e) {
        report_failure(failure_description(where, e.what()));
    } catch (...) {
        report_failure(failure_description(where, ""));
    }
}

std::expected<void, std::string> run_in_background() {
    // On Linux a thread's nice value is its own: the thread id names the thread alone.
    const auto thread = static_cast<id_t>(syscall(SYS_gettid));
    // -1 is also a valid nice value, so only errno, cleared beforehand, tells an error from a
    // result.
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, thread);
    if (now == -1 && errno != 0) {
        const int error = errno;
        return std::unexpected(std::string("getpriority: ") + std::strerror(error));
    }
    // Lower than the thread was, never higher: a program started low stays so.
    if (setpriority(PRIO_PROCESS, thread, std::min(now + BACKGROUND_NICE, LOWEST_NICE)) != 0) {
        const int error = errno;
        return std::unexpected(std::string("setpriority: ") + std::strerror(error));
    }
    return {};
}

void spawn_detached(std::function<void()> body, std::source_location where) {
    // `where` is captured at the spawn call, so a report names the place that started the thread.
    std::thread([where, body = std::move(body)] { run_guarded(body, where); }).detach();
}

std::thread spawn_joinable(std::function<void()> body, std::source_location where) {
    return std::thread([where, body = std::move(body)] { run_guarded(body, where); });
}

}  // namespace pralune::platform
