/*
 * Reads the log filter from the environment and starts the standard-error log with the level it
 * names.
 */
#include "cli/logger.h"

#include <string_view>
#include <utility>

#include "platform/environment.h"

namespace pralune::cli {

platform::LogLevel log_level_from(const char* value) {
    using platform::LogLevel;
    // The names the logging library reads, with its short forms.
    constexpr std::pair<std::string_view, LogLevel> NAMES[] = {
        {"trace", LogLevel::trace}, {"debug", LogLevel::debug},       {"info", LogLevel::info},
        {"warning", LogLevel::warn}, {"warn", LogLevel::warn},        {"error", LogLevel::error},
        {"err", LogLevel::error},   {"critical", LogLevel::critical}, {"off", LogLevel::off},
    };
    // Has to come before the loop, since comparing a string_view with a null pointer is undefined.
    if (value == nullptr) return LogLevel::error;
    for (const auto& [name, level] : NAMES) {
        // The match is exact and case-sensitive, so "debug" is found but "Debug" ends at the error
        // level.
        if (name == value) return level;
    }
    return LogLevel::error;
}

void start_logger() {
    const auto level = platform::read_process_env("PRALUNE_LOG");
    platform::start_stderr_log(log_level_from(level ? level->c_str() : nullptr));
}

}  // namespace pralune::cli
