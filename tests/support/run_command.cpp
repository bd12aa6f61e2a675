/*
 * Spawns the child directly with posix_spawnp, then blocks until it has ended and been reaped.
 */
#include "run_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace pralune::test {

int run_command(const std::vector<std::string>& argv, bool show_output) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    // The pointers borrow the strings of `argv`, which outlives the call.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // The spawn finds the end of the arguments by this null.
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!show_output) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    // A signal handled here can interrupt the wait; giving up then would leave the child unreaped.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace pralune::test
