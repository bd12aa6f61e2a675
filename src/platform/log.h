#pragma once
// The program's log. Only log.cpp sees the logging library: it is heavy to compile, and
// every other file logs through these few calls.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pralune::platform {

enum class LogLevel { trace, debug, info, warn, error, critical, off };

// Makes a standard-error log filtered at `level` the default one.
void start_stderr_log(LogLevel level);

// The default log's level filter.
LogLevel log_level();

void log_warn(std::string_view message);
void log_error(std::string_view message);

// While it lives, the default log's records go to it alone, each as "[level] message";
// tests read what a call logged.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace pralune::platform
