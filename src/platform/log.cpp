/*
 * Maps the program's own log levels to spdlog's and routes its messages through spdlog's default
 * logger. That process-wide logger is the shared state: starting the log replaces it, and a
 * capture swaps in a ring buffer for its lifetime, then puts the earlier logger back. Captures
 * that overlap must therefore end in the reverse order of their creation.
 */
#include "platform/log.h"

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <utility>

namespace pralune::platform {

namespace {

constexpr std::pair<LogLevel, spdlog::level::level_enum> LEVELS[] = {
    {LogLevel::trace, spdlog::level::trace}, {LogLevel::debug, spdlog::level::debug},
    {LogLevel::info, spdlog::level::info},   {LogLevel::warn, spdlog::level::warn},
    {LogLevel::error, spdlog::level::err},   {LogLevel::critical, spdlog::level::critical},
    {LogLevel::off, spdlog::level::off},
};

spdlog::level::level_enum to_spdlog(LogLevel level) {
    for (const auto& [ours, theirs] : LEVELS) {
        if (ours == level) return theirs;
    }
    // A value outside the table falls back to error, in both directions.
    return spdlog::level::err;
}

LogLevel from_spdlog(spdlog::level::level_enum level) {
    for (const auto& [ours, theirs] : LEVELS) {
        if (theirs == level) return ours;
    }
    return LogLevel::error;
}

// A capture keeps the last this many records.
constexpr std::size_t CAPTURED_RECORDS = 256;

}  // namespace

void start_stderr_log(LogLevel level) {
    // Built outside the registry so that a second start replaces the logger instead of throwing.
    auto logger = std::make_shared<spdlog::logger>("pralune", std::make_shared<spdlog::sinks::stderr_sink_mt>());
    logger->set_level(to_spdlog(level));
    spdlog::set_default_logger(std::move(logger));
}

LogLevel log_level() { return from_spdlog(spdlog::default_logger()->level()); }

// The message is passed as an argument, not as the format string, so braces in it are printed as
// they are.
void log_warn(std::string_view message) { spdlog::warn("{}", message); }

void log_error(std::string_view message) { spdlog::error("{}", message); }

struct LogCapture::State {
    std::shared_ptr<spdlog::logger> previous;
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink;
};

LogCapture::LogCapture() : state_(std::make_unique<State>()) {
    state_->previous = spdlog::default_logger();
    state_->sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(CAPTURED_RECORDS);
    state_->sink->set_pattern("[%l] %v");
    auto logger = std::make_shared<spdlog::logger>("capture", state_->sink);
    // Trace lets every level through, whatever filter the replaced logger had; log_level() gives
    // trace meanwhile.
    logger->set_level(spdlog::level::trace);
    spdlog::set_default_logger(std::move(logger));
}

LogCapture::~LogCapture() { spdlog::set_default_logger(std::move(state_->previous)); }

std::vector<std::string> LogCapture::lines() const {
    auto lines = state_->sink->last_formatted();
    // The sink's formatter ends each record with a line ending, so "[error] x\n" becomes "[error]
    // x".
    for (auto& line : lines) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    }
    return lines;
}

}  // namespace pralune::platform
