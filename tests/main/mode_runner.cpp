/*
 * Starts the program through a shell, waits for it and returns its exit code with the captured
 * text. It also reads back the files that a run leaves.
 */
#include "mode_runner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/process.h"

namespace pralune::test {

ModeRun run_pralune(const std::vector<std::string>& args, const std::string& program,
                    const std::vector<std::string>& extra_env) {
    platform::SpawnOptions options;
    // The shell only joins standard error to the captured output; the arguments pass through
    // "$@" untouched.
    options.argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", program.empty() ? PRALUNE_BUILD_DIR "/pralune" : program};
    // The program path above fills $0, so these become $1 onward and reach it unsplit, even with
    // spaces or quotes. exec replaces the shell, so the exit status is the program's own.
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.stdout_mode = platform::ChildOutput::Capture;
    options.extra_env = {"PRALUNE_NO_MESSAGE_BOX=1"};
    options.extra_env.insert(options.extra_env.end(), extra_env.begin(), extra_env.end());
    ModeRun run;
    auto child = platform::ChildProcess::spawn(options);
    if (!child) {
        // Records a failure and returns a run without an exit code, so a caller's comparison with
        // a number fails too.
        ADD_FAILURE() << child.error();
        return run;
    }
    auto status = child->wait();
    if (!status) {
        ADD_FAILURE() << status.error();
        return run;
    }
    run.exit_code = status->code;
    run.output = child->captured_stdout();
    return run;
}

std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // nullopt keeps a missing file apart from an empty one, which gives "".
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace pralune::test
