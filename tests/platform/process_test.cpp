/*
 * Starts real programs through ChildProcess and checks how they end, what is captured and what
 * they inherit. A table drives the plain runs: each row fills a SpawnOptions, then spawn, wait and
 * the captured output are compared with it. The separate tests cover failed starts and waits,
 * killing, and a handle dropped while its child runs. They rely on a Unix system with /proc and
 * the usual shell tools.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pralune::platform {
namespace {

using namespace std::chrono_literals;

// One run of a program and the outcome it must have. The fields are filled by position in the
// table below, so a new field or a changed order affects every row.
struct RunCase {
    const char* name;
    std::vector<std::string> argv;
    // When false, argv[0] is a full path; when true, it is a bare name to be looked up.
    bool search_path;
    ChildOutput stderr_mode;
    std::size_t capture_limit;
    std::vector<std::string> extra_env;
    // Exactly one of code and signal is set in each row: a child either exits with a code or is
    // ended by a signal.
    std::optional<int> code;
    std::optional<int> signal;
    std::string output;
    // True only if output was dropped. Output that exactly fills the limit, such as 5 bytes with a
    // limit of 5, does not count.
    bool overflowed;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class ProcessRun : public testing::TestWithParam<RunCase> {};

TEST_P(ProcessRun, EndsAsExpected) {
    const RunCase& c = GetParam();
    SpawnOptions options;
    options.argv = c.argv;
    options.search_path = c.search_path;
    options.stdout_mode = ChildOutput::Capture;
    options.stderr_mode = c.stderr_mode;
    options.capture_limit = c.capture_limit;
    options.extra_env = c.extra_env;
    auto child = ChildProcess::spawn(options);
    ASSERT_TRUE(child) << child.error();
    // The captured output is read only after wait, when the child has ended and its output is
    // complete.
    auto status = child->wait();
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(status->code, c.code);
    EXPECT_EQ(status->signal, c.signal);
    EXPECT_EQ(child->captured_stdout(), c.output);
    EXPECT_EQ(child->capture_overflowed(), c.overflowed);
}

// Room of 1 MiB for rows in which the capture limit should play no part.
const std::size_t big = 1 << 20;

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessRun,
    testing::Values(
        RunCase{"exit_code", {"/bin/sh", "-c", "printf out; exit 3"}, false, ChildOutput::Inherit, big, {}, 3, {}, "out", false},
        RunCase{"signal", {"/bin/sh", "-c", "kill -TERM $$"}, false, ChildOutput::Inherit, big, {}, {}, SIGTERM, "", false},
        // 3 MB through a 1000-byte limit: the rest is read and dropped, the writer never stalls.
        RunCase{"capture_overflow", {"head", "-c", "3000000", "/dev/zero"}, true, ChildOutput::Inherit, 1000, {}, 0, {},
                std::string(1000, '\0'), true},
        RunCase{"capture_exactly_at_limit", {"printf", "12345"}, true, ChildOutput::Inherit, 5, {}, 0, {}, "12345", false},
        RunCase{"path_search", {"printf", "%s", "found"}, true, ChildOutput::Inherit, big, {}, 0, {}, "found", false},
        // Reads standard input: /dev/null ends it at once instead of waiting on the terminal.
        RunCase{"stdin_is_null", {"cat"}, true, ChildOutput::Inherit, big, {}, 0, {}, "", false},
        RunCase{"extra_env_replaces", {"/bin/sh", "-c", "printf %s \"$HOME\""}, false, ChildOutput::Inherit, big,
                {"HOME=/pralune-home"}, 0, {}, "/pralune-home", false},
        // A megabyte to a discarded stderr: no pipe that can fill, so the child finishes.
        RunCase{"stderr_discarded", {"/bin/sh", "-c", "head -c 1000000 /dev/zero >&2; printf done"}, false,
                ChildOutput::Discard, big, {}, 0, {}, "done", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Process, MissingProgramNamesItAndTheReason) {
    // Both ways of starting are tried, since a failed lookup and a missing full path must give the
    // same message.
    for (bool search : {false, true}) {
        const std::string program = search ? "pralune-no-such-program" : "/nonexistent/pralune-prog";
        SpawnOptions options;
        options.argv = {program};
        options.search_path = search;
        auto child = ChildProcess::spawn(options);
        ASSERT_FALSE(child);
        // The text after the colon is the system's own wording for ENOENT, so it depends on the C
        // library's messages being in English.
        EXPECT_EQ(child.error(), "cannot start \"" + program + "\": No such file or directory");
        // A caller that names the program itself takes the reason alone.
        options.failure_names_program = false;
        auto bare = ChildProcess::spawn(options);
        ASSERT_FALSE(bare);
        EXPECT_EQ(bare.error(), "No such file or directory");
    }
}

TEST(Process, FailedWaitGivesOnlyTheSystemReason) {
    SpawnOptions options;
    options.argv = {"/bin/true"};
    auto child = ChildProcess::spawn(options);
    ASSERT_TRUE(child) << child.error();
    // Reaped behind the handle's back, so its own wait fails.
    int raw = 0;
    // With options 0, waitpid blocks until the child ends, so the child is surely gone before
    // try_wait runs.
    ASSERT_EQ(::waitpid(child->pid(), &raw, 0), child->pid());
    auto state = child->try_wait();
    ASSERT_FALSE(state);
    // This is the system's wording for ECHILD: the process has no such child left to wait for.
    EXPECT_EQ(state.error(), "No child processes");
}

TEST(Process, ChildInheritsOnlyTheStandardStreams) {
    const int leaky = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
    // Descriptors 0 to 2 are the standard streams, which the child does have, so a lower number
    // would make the check below meaningless.
    ASSERT_GE(leaky, 3);
    SpawnOptions options;
    // In the shell $$ is its own process id, so it looks for the descriptor in its own table. test
    // exits with 1 if the entry is absent and 0 if it was inherited.
    options.argv = {"/bin/sh", "-c", "test -e /proc/$$/fd/" + std::to_string(leaky)};
    auto result = run_capture(options);
    ::close(leaky);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->first.code, 1);
}

TEST(Process, KillEndsASleeperAndReapsIt) {
    SpawnOptions options;
    options.argv = {"sleep", "30"};
    options.search_path = true;
    auto child = ChildProcess::spawn(options);
    ASSERT_TRUE(child) << child.error();
    auto running = child->try_wait();
    ASSERT_TRUE(running);
    // The outer result reports whether the query worked, the inner one whether the child has
    // ended.
    EXPECT_FALSE(running->has_value());

    const auto start = std::chrono::steady_clock::now();
    child->kill();
    // Far below the 30 s the child would sleep by itself, so kill did not wait for a normal end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    auto ended = child->try_wait();
    // The status stays available after kill has already reaped the child.
    ASSERT_TRUE(ended && ended->has_value());
    EXPECT_EQ((*ended)->signal, SIGKILL);
    // Signal 0 sends nothing and only tests whether the process exists. It still succeeds for a
    // zombie, so -1 shows that the child was reaped.
    EXPECT_EQ(::kill(child->pid(), 0), -1);  // reaped: no zombie left behind
}

// The process id is copied out of the block because the handle is destroyed at its end, while the
// child still has most of its 0.3 s to go.
TEST(Process, DroppedHandleLeavesChildRunningThenReapsIt) {
    int pid = -1;
    {
        SpawnOptions options;
        options.argv = {"sleep", "0.3"};
        options.search_path = true;
        auto child = ChildProcess::spawn(options);
        ASSERT_TRUE(child) << child.error();
        pid = child->pid();
    }
    EXPECT_EQ(::kill(pid, 0), 0);  // still running after the handle is gone
    // No handle is left to wait on, so the process id is polled. The deadline turns a child that
    // is never reaped into a failure instead of an endless loop.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(::kill(pid, 0), -1) << "the ended child was never reaped";
}

TEST(Process, SelfExePathIsThisTestBinary) {
    auto path = self_exe_path();
    ASSERT_TRUE(path);
    // Ties the test to the name of the binary it is built into; renaming that binary breaks it.
    EXPECT_TRUE(path->ends_with("/test_core")) << *path;
}

}  // namespace
}  // namespace pralune::platform
