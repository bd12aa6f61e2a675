#pragma once
// Child processes: started from an argument vector (never through a shell), waited for
// without blocking, killed, and always reaped. Every descriptor the program opens is
// close-on-exec, so a child inherits only the standard streams set up here.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pralune::platform {

// How a child ended.
struct ExitStatus {
    std::optional<int> code;    // exit code when it exited
    std::optional<int> signal;  // signal number when a signal ended it
};

// What a child's standard output does.
enum class ChildOutput { Inherit, Discard, Capture };

struct SpawnOptions {
    // argv[0] is the program: a path, or a bare name looked up on PATH when search_path is set
    // (this program's own PATH, not one given in extra_env).
    std::vector<std::string> argv;
    bool search_path = false;
    ChildOutput stdout_mode = ChildOutput::Inherit;
    // Capture is refused for stderr: a second pipe nobody reads could fill and stall the child.
    ChildOutput stderr_mode = ChildOutput::Inherit;
    bool stdin_null = true;                          // standard input reads from /dev/null
    // With stdout_mode Capture: bytes kept; the rest is read and dropped so the child never blocks.
    std::size_t capture_limit = 1 << 20;
    // A failure to start is "cannot start \"{program}\": {reason}"; without this, the
    // system's reason alone, for callers whose own text names what they started.
    bool failure_names_program = true;
    // Extra environment entries "NAME=value" added to (or replacing in) the inherited one.
    std::vector<std::string> extra_env;
};

class ChildProcess {
public:
    // Fails with a text naming the program and the system's reason (missing file, no
    // permission), or the reason alone (see SpawnOptions). Other failures give the system's
    // text alone.
    static std::expected<ChildProcess, std::string> spawn(const SpawnOptions& options);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // A child still running is left running (a video player outlives its handle) and a
    // background thread reaps it when it ends. A captured stdout pipe is closed here, so a
    // child that keeps writing to it gets SIGPIPE.
    ~ChildProcess();

    int pid() const { return pid_; }

    // The exit status when the child has ended, nothing while it runs. Never blocks.
    std::expected<std::optional<ExitStatus>, std::string> try_wait();
    // Sleeps until the child ends or `limit` has passed, whichever comes first; says nothing
    // about how it ended (ask try_wait). Lets a polling loop notice an exit at once.
    void sleep_until_exit(std::chrono::milliseconds limit) const;
    // Waits until the child ends, draining captured output meanwhile.
    std::expected<ExitStatus, std::string> wait();
    // Like wait(), asking `abandoned` every 50 ms while the child runs; once it answers true
    // the child is killed and reaped and nothing is given.
    std::expected<std::optional<ExitStatus>, std::string> wait_unless(const std::function<bool()>& abandoned);
    // SIGKILL, then reaps it; nothing happens when it has already been reaped.
    void kill();
    // Captured standard output so far (Capture mode only), at most capture_limit bytes.
    const std::string& captured_stdout() const { return captured_; }
    // True when the child wrote more than capture_limit bytes to standard output.
    bool capture_overflowed() const { return overflowed_; }

private:
    ChildProcess() = default;
    // Reads what the pipe holds now; with `block`, first waits up to `timeout_ms` for data.
    void drain_stdout(bool block, int timeout_ms = 0);
    void close_stdout();
    void release();

    int pid_ = -1;
    int stdout_fd_ = -1;
    std::size_t capture_limit_ = 0;
    std::string captured_;
    bool overflowed_ = false;
    std::optional<ExitStatus> status_;
};

// Runs a child to its end with its standard output captured (a helper for short tools).
std::expected<std::pair<ExitStatus, std::string>, std::string> run_capture(SpawnOptions options);

// Full path of the running program's file, when the system can report it.
std::optional<std::string> self_exe_path();

}  // namespace pralune::platform
