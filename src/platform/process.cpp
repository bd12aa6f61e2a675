/*
 * Starts a child with posix_spawn and follows it until it is reaped. spawn prepares file actions,
 * signal settings, arguments and environment, then gives a ChildProcess holding the pid and, in
 * Capture mode, the read end of a pipe. The waiting methods and kill store status_ once they have
 * reaped the child; from then on that pid is neither signalled nor waited for again. drain_stdout
 * moves pipe data into captured_ and closes the descriptor at end of file, and the waiting loops
 * choose how to sleep by whether it is still open.
 */
#include "platform/process.h"

#include "platform/program_path.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/error_text.h"
#include "platform/threads.h"

extern char** environ;

namespace pralune::platform {
namespace {

// Owns a posix_spawn_file_actions_t / posix_spawnattr_t for the length of one spawn.
struct FileActions {
    posix_spawn_file_actions_t actions;
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
};

struct SpawnAttr {
    posix_spawnattr_t attr;
    SpawnAttr() { posix_spawnattr_init(&attr); }
    ~SpawnAttr() { posix_spawnattr_destroy(&attr); }
    SpawnAttr(const SpawnAttr&) = delete;
    SpawnAttr& operator=(const SpawnAttr&) = delete;
};

// A descriptor closed when it goes out of scope unless released.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int value) : fd(value) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int release() { return std::exchange(fd, -1); }
};

// "A=1" gives "A"; an entry without '=' is its own name, since substr then takes the whole text.
std::string env_name(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The inherited environment with `extra` entries added or replacing those of the same name.
std::vector<std::string> child_environment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = env_name(entry);
        bool replaced = false;
        // An extra "LANG=C" drops an inherited "LANG=de", so the child sees one value for the
        // name.
        for (const auto& x : extra) replaced = replaced || env_name(x) == name;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// The pointers lead into `texts`, which must outlive them and stay unchanged. The closing null is
// how exec finds the end of the list.
std::vector<char*> c_pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    out.reserve(texts.size() + 1);
    for (auto& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

// An exit with 3 sets code to 3 and leaves signal empty; a death by SIGKILL sets signal to 9 and
// leaves code empty.
ExitStatus decode_status(int raw) {
    ExitStatus status;
    if (WIFEXITED(raw)) status.code = WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) status.signal = WTERMSIG(raw);
    return status;
}

// Blocking waitpid that survives signal interruptions.
std::expected<ExitStatus, std::string> wait_blocking(int pid) {
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0) {
        if (errno != EINTR) return std::unexpected(system_error_text(errno));
    }
    return decode_status(raw);
}

}  // namespace

std::expected<ChildProcess, std::string> ChildProcess::spawn(const SpawnOptions& options) {
    if (options.argv.empty()) return std::unexpected(std::string("no program given"));
    if (options.stderr_mode == ChildOutput::Capture) {
        return std::unexpected(std::string("standard error cannot be captured"));
    }
    const std::string& program = options.argv.front();

    // The actions run in the child in the order they are added. The closefrom has to stay last:
    // before the dup2 it would close the pipe end that is to be copied.
    FileActions fa;
    if (options.stdin_null) posix_spawn_file_actions_addopen(&fa.actions, 0, "/dev/null", O_RDONLY, 0);

    // Both ends close themselves on an early return. After a successful spawn write_end still
    // closes when this function returns; if the parent kept it open, the read end would never
    // reach end of file.
    Fd read_end;
    Fd write_end;
    if (options.stdout_mode == ChildOutput::Capture) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(system_error_text(errno));
        read_end.fd = fds[0];
        write_end.fd = fds[1];
        // Only our end is non-blocking; the child writes as it normally would.
        ::fcntl(read_end.fd, F_SETFL, ::fcntl(read_end.fd, F_GETFL) | O_NONBLOCK);
        // dup2 onto 1 clears close-on-exec for the child's copy only.
        posix_spawn_file_actions_adddup2(&fa.actions, write_end.fd, 1);
    } else if (options.stdout_mode == ChildOutput::Discard) {
        posix_spawn_file_actions_addopen(&fa.actions, 1, "/dev/null", O_WRONLY, 0);
    }
    if (options.stderr_mode == ChildOutput::Discard) {
        posix_spawn_file_actions_addopen(&fa.actions, 2, "/dev/null", O_WRONLY, 0);
    }
    // Belt and braces beside close-on-exec: a descriptor some library opened without it
    // must not leak into players, helpers or curl either.
    posix_spawn_file_actions_addclosefrom_np(&fa.actions, 3);

    // Signal dispositions and the mask of the spawning thread must not reach the child.
    SpawnAttr sa;
    sigset_t empty_mask;
    sigemptyset(&empty_mask);
    sigset_t defaults;
    sigemptyset(&defaults);
    // A signal ignored by the parent stays ignored across exec. With SIGPIPE back at its default,
    // a child writing to a pipe nobody reads is ended by it.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&sa.attr, &empty_mask);
    posix_spawnattr_setsigdefault(&sa.attr, &defaults);
    posix_spawnattr_setflags(&sa.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // The spawn calls take pointers to writable characters, while options is const, so copies are
    // made. They must live until the call returns.
    std::vector<std::string> argv_texts = options.argv;
    std::vector<std::string> env_texts = child_environment(options.extra_env);
    std::vector<char*> argv = c_pointers(argv_texts);
    std::vector<char*> envp = c_pointers(env_texts);

    pid_t pid = -1;
    const int rc = options.search_path
                       ? ::posix_spawnp(&pid, program.c_str(), &fa.actions, &sa.attr, argv.data(), envp.data())
                       : ::posix_spawn(&pid, program.c_str(), &fa.actions, &sa.attr, argv.data(), envp.data());
    // posix_spawn returns the error number itself, so the text is made from rc and not from errno.
    if (rc != 0) {
        if (!options.failure_names_program) return std::unexpected(system_error_text(rc));
        return std::unexpected("cannot start \"" + program + "\": " + system_error_text(rc));
    }

    ChildProcess child;
    child.pid_ = pid;
    // Passes the descriptor to the child object; without Capture it is -1, which the other methods
    // read as no pipe.
    child.stdout_fd_ = read_end.release();
    child.capture_limit_ = options.capture_limit;
    return child;
}

// The source is left with -1 for pid and descriptor, so its destructor neither reaps the child nor
// closes the pipe now held here.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      stdout_fd_(std::exchange(other.stdout_fd_, -1)),
      capture_limit_(other.capture_limit_),
      captured_(std::move(other.captured_)),
      overflowed_(other.overflowed_),
      status_(std::move(other.status_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // Lets go of the child held so far just as the destructor would: it may run on, and its
        // pipe is closed.
        release();
        pid_ = std::exchange(other.pid_, -1);
        stdout_fd_ = std::exchange(other.stdout_fd_, -1);
        capture_limit_ = other.capture_limit_;
        captured_ = std::move(other.captured_);
        overflowed_ = other.overflowed_;
        status_ = std::move(other.status_);
    }
    return *this;
}

ChildProcess::~ChildProcess() { release(); }

void ChildProcess::release() {
    close_stdout();
    // With status_ set the child has been reaped and the system may have given its number to
    // another process, so it must not be waited for.
    if (pid_ <= 0 || status_) {
        pid_ = -1;
        return;
    }
    const int pid = std::exchange(pid_, -1);
    int raw = 0;
    if (::waitpid(pid, &raw, WNOHANG) != 0) return;  // ended (now reaped) or not ours
    // Still running: a detached thread waits for it so it never lingers as a zombie.
    try {
        // The pid is captured by value because this object may be gone long before the child ends.
        spawn_detached([pid] { (void)wait_blocking(pid); });
    } catch (...) {
        // No thread to spare: the child stays a zombie until the program ends.
    }
}

void ChildProcess::close_stdout() {
    if (stdout_fd_ >= 0) {
        ::close(stdout_fd_);
        stdout_fd_ = -1;
    }
}

void ChildProcess::drain_stdout(bool block, int timeout_ms) {
    if (stdout_fd_ < 0) return;
    if (block) {
        pollfd p{stdout_fd_, POLLIN, 0};
        // Nothing within the time, or a failed poll, leaves the pipe for a later call. A hang-up
        // counts as ready, so the read below gets to see the end of file.
        if (::poll(&p, 1, timeout_ms) <= 0) return;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(stdout_fd_, buffer, sizeof buffer);
        if (n > 0) {
            // With a limit of 100, 90 bytes held and 30 read, room is 10: ten bytes are kept,
            // twenty dropped and the overflow noted. The inner min keeps the unsigned subtraction
            // from wrapping.
            const std::size_t room = capture_limit_ - std::min(capture_limit_, captured_.size());
            const std::size_t keep = std::min(room, static_cast<std::size_t>(n));
            captured_.append(buffer, keep);
            if (keep < static_cast<std::size_t>(n)) overflowed_ = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // n == 0 is tested first because a successful read does not set errno. EAGAIN means the
        // pipe is empty but a writer remains, so it stays open.
        if (n == 0 || errno != EAGAIN) close_stdout();  // end of file, or a broken pipe end
        return;
    }
}

std::expected<std::optional<ExitStatus>, std::string> ChildProcess::try_wait() {
    if (status_) return status_;
    if (pid_ <= 0) return std::unexpected(std::string("no child process"));
    // Emptied on each poll, so a child blocked on a full pipe can go on and reach its exit.
    drain_stdout(false);
    int raw = 0;
    const pid_t r = ::waitpid(pid_, &raw, WNOHANG);
    if (r < 0) {
        // An interrupted call counts as still running; the caller's next poll asks again.
        if (errno == EINTR) return std::optional<ExitStatus>{};
        return std::unexpected(system_error_text(errno));
    }
    if (r == 0) return std::optional<ExitStatus>{};
    // What the child wrote before it ended is already in the pipe.
    drain_stdout(false);
    // Closed without waiting for end of file: a grandchild may still hold the write end and keep
    // it open long after the child has gone.
    close_stdout();
    // Kept for later calls, since a second waitpid on a reaped child would fail.
    status_ = decode_status(raw);
    return status_;
}

void ChildProcess::sleep_until_exit(std::chrono::milliseconds limit) const {
    if (pid_ > 0 && !status_) {
        // A pidfd becomes readable when the process ends; without one, plain sleep.
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        if (pidfd >= 0) {
            // A negative timeout would make poll wait without end, so the limit is raised to at
            // least 0. The child is not reaped here.
            pollfd p{pidfd, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(limit.count(), 0)));
            ::close(pidfd);
            return;
        }
    }
    // Also taken when there is no running child, so the full limit passes and a polling loop does
    // not spin.
    std::this_thread::sleep_for(limit);
}

std::expected<ExitStatus, std::string> ChildProcess::wait() {
    if (status_) return *status_;
    if (pid_ <= 0) return std::unexpected(std::string("no child process"));
    // Read while it runs so a full pipe never stalls it; once the pipe is at its end only
    // the exit is left to wait for.
    while (stdout_fd_ >= 0) {
        auto now = try_wait();
        if (!now) return std::unexpected(now.error());
        if (*now) return **now;
        // The 50 ms cap brings the loop back to try_wait even when the pipe stays silent but open,
        // as when a grandchild holds it.
        drain_stdout(true, 50);
    }
    auto status = wait_blocking(pid_);
    if (!status) return status;
    status_ = *status;
    return *status;
}

std::expected<std::optional<ExitStatus>, std::string> ChildProcess::wait_unless(
    const std::function<bool()>& abandoned) {
    for (;;) {
        // Asked before `abandoned`, so a child that has already ended gives its status even if the
        // caller has lost interest. An empty function means the wait is never given up.
        auto now = try_wait();
        if (!now) return std::unexpected(now.error());
        if (*now) return now;
        if (abandoned && abandoned()) {
            kill();
            return std::optional<ExitStatus>{};
        }
        // Sleeps on the pipe while it is open, so new output is taken at once; otherwise sleeps on
        // the exit itself. Either way `abandoned` is asked again after about 50 ms.
        if (stdout_fd_ >= 0) {
            drain_stdout(true, 50);
        } else {
            sleep_until_exit(std::chrono::milliseconds(50));
        }
    }
}

void ChildProcess::kill() {
    // Output not read by now is lost; what is in captured_ stays.
    close_stdout();
    if (pid_ <= 0 || status_) return;
    ::kill(pid_, SIGKILL);
    // A child that ended by itself just before the signal keeps its own exit code here, as SIGKILL
    // does nothing to a process already dead.
    if (auto status = wait_blocking(pid_)) status_ = *status;
}

// Taken by value so that stdout_mode can be forced on a copy. A non-zero exit is no error: it
// comes back in the pair, beside output cut at capture_limit.
std::expected<std::pair<ExitStatus, std::string>, std::string> run_capture(SpawnOptions options) {
    options.stdout_mode = ChildOutput::Capture;
    auto child = ChildProcess::spawn(options);
    if (!child) return std::unexpected(child.error());
    auto status = child->wait();
    if (!status) return std::unexpected(status.error());
    return std::pair{*status, child->captured_stdout()};
}

std::optional<std::string> self_exe_path() {
    auto path = program_file_path();
    if (!path) return std::nullopt;
    return path->string();
}

}  // namespace pralune::platform
