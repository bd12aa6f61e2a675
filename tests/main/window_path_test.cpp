/*
 * Checks how the program decides between a command-line mode and the window path, and which text
 * and exit code a failure on the window path ends with. The fixture tests call the code in this
 * process, capture standard error and compare the failure box printed there in place of a dialog.
 * The failure hook and the terminate handler belong to the whole process, so the fixture undoes
 * both after each test. The last two tests start the built program with displays it cannot open
 * and judge its output from outside.
 */
#include "cli/window_path.h"

#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <filesystem>
#include <source_location>
#include <stdexcept>
#include <stdlib.h>
#include <thread>

#include "cli/dispatch.h"
#include "cli/failure_hook.h"
#include "cli/logger.h"
#include "mode_runner.h"
#include "platform/log.h"
#include "platform/threads.h"

namespace pralune::cli {
namespace {

// Ending of the unexpected-failure box. The start box has a hint before its signature and a single
// line break between them, so the tests of that box spell their ending out.
const std::string BOX_END = "\n\nby Ostrevo | v3.2.0 (build 1236)";

// Tests that install the hook put the process back the way they found it.
class FailureHookTest : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("PRALUNE_NO_MESSAGE_BOX", "1", 1);
        // Read before the test body installs the hook; read later, it could be the hook's own
        // handler and TearDown would restore the wrong one.
        previous_terminate_ = std::get_terminate();
    }
    void TearDown() override {
        // A hook left in place would also receive failures reported by later tests in this
        // process.
        platform::set_failure_hook(nullptr);
        std::set_terminate(previous_terminate_);
    }

private:
    std::terminate_handler previous_terminate_ = nullptr;
};

TEST(Dispatch, OnlyAnExactModeNameIsAMode) {
    // Near misses of a real mode name: other case, trailing space, value joined with "=", a single
    // dash. The last row has the exact name, but not as the first argument, so it does not count
    // either.
    const std::vector<std::vector<std::string>> window_path_args = {
        {"pralune"},
        {"pralune", "--pdf", "deck.pdf", "--page", "3"},
        {"pralune", "--RUNTIME-INFO", "out.json"},
        {"pralune", "--runtime-info ", "out.json"},
        {"pralune", "--runtime-info=out.json"},
        {"pralune", "-runtime-info", "out.json"},
        {"pralune", ""},
        {"pralune", "deck.pdf", "--runtime-info"},
    };
    for (const auto& args : window_path_args) {
        // nullopt means that no mode took the arguments. The index names the row by its first
        // argument, or by the program name when there is none: 1 % 1 is 0, while 1 % 3 is 1.
        EXPECT_EQ(run_command_line_mode(args), std::nullopt) << args[1 % args.size()];
    }
}

TEST_F(FailureHookTest, ThrowingThreadReachesTheBoxAndOnlyThatThreadEnds) {
    install_failure_hook();
    std::atomic<bool> after_throw{false};
    testing::internal::CaptureStderr();
    // Passed to spawn_joinable explicitly, so that the expected text below can be built from the
    // very same location.
    const auto where = std::source_location::current();
    std::thread failing = platform::spawn_joinable(
        [&] {
            throw std::runtime_error("boom");
            after_throw = true;
        },
        where);
    // The thread must have ended before the captured text is read, or the box could still be
    // missing or cut short.
    failing.join();
    // The process and its other threads carry on.
    std::atomic<bool> later_ran{false};
    // Joining the temporary at once settles later_ran before it is checked.
    platform::spawn_joinable([&] { later_ran = true; }).join();
    const std::string shown = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(after_throw);
    EXPECT_TRUE(later_ran);
    EXPECT_EQ(shown, "Pralune - Erro\nFalha inesperada:\n" + platform::failure_description(where, "boom") + BOX_END + "\n");
}

TEST_F(FailureHookTest, TerminateOnAnyThreadShowsTheBoxBeforeTheProcessEnds) {
    // In this style the child process runs the test binary afresh up to the death statement,
    // instead of going on from a fork of a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            install_failure_hook();
            // A bare std::thread has no guard: its exception goes to std::terminate.
            std::thread([] { throw std::runtime_error("kaboom"); }).join();
        },
        "Pralune - Erro\nFalha inesperada:\nstd::terminate:\nkaboom\n\nby Ostrevo");
    // Called with no exception in flight, so the box has no reason line: "std::terminate" stands
    // without the colon and message of the case above.
    EXPECT_DEATH(
        {
            install_failure_hook();
            std::terminate();
        },
        "Falha inesperada:\nstd::terminate\n\nby Ostrevo");
}

TEST_F(FailureHookTest, WindowShellFailureShowsTheStartBoxAndEndsWithOne) {
    ::unsetenv("PRALUNE_LOG");
    testing::internal::CaptureStderr();
    // The callback stands in for the window shell, so its failure reaches run_window_path without
    // a window being opened.
    const int code = run_window_path([]() -> std::expected<void, NativeAppFailure> {
        return std::unexpected(NativeAppFailure{NativeAppFailure::Kind::WindowShell, "sem janela"});
    });
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    // Standard error carries two things in this order: the whole box, then the plain "Error: "
    // line with the same reason.
    EXPECT_EQ(shown,
              "Pralune - Erro\nErro ao iniciar a aplicação:\nsem janela\n\nDica: tente atualizar drivers de GPU/OpenGL." +
                  std::string("\nby Ostrevo | v3.2.0 (build 1236)\nError: sem janela\n"));
    // PRALUNE_LOG was unset above, so the level after the run must be the default one.
    EXPECT_EQ(platform::log_level(), platform::LogLevel::error);

    // The hook stays installed for the life of the process.
    testing::internal::CaptureStderr();
    platform::report_failure("x.cpp:1:2");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Pralune - Erro\nFalha inesperada:\nx.cpp:1:2" + BOX_END + "\n");
}

// An unattended QA run must never wait on a box, nor blame the GPU drivers.
TEST_F(FailureHookTest, QaCaptureFailureIsOneLineOnStandardErrorWithoutTheBox) {
    ::unsetenv("PRALUNE_LOG");
    testing::internal::CaptureStderr();
    const int code = run_window_path([]() -> std::expected<void, NativeAppFailure> {
        return std::unexpected(
            NativeAppFailure{NativeAppFailure::Kind::QaCapture, "QA capture: no rendered page within 6 s (Falha\nao abrir)"});
    });
    EXPECT_EQ(code, 1);
    // The line break inside the failure text comes out as a space, which keeps the report to one
    // line.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: QA capture: no rendered page within 6 s (Falha ao abrir)\n");
}

TEST_F(FailureHookTest, WindowClosedNormallyEndsWithZero) {
    bool ran = false;
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_window_path([&]() -> std::expected<void, NativeAppFailure> {
                  ran = true;
                  return {};
              }),
              0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Shows that the zero came from a callback that ran, not from one that was skipped.
    EXPECT_TRUE(ran);
}

TEST(Logger, LevelComesFromTheVariable) {
    using platform::LogLevel;
    // The null row stands for an unset variable; empty and unknown texts must give the same level,
    // error.
    const std::pair<const char*, LogLevel> cases[] = {
        {nullptr, LogLevel::error}, {"", LogLevel::error},     {"nonsense", LogLevel::error}, {"info", LogLevel::info},
        {"debug", LogLevel::debug}, {"trace", LogLevel::trace}, {"warn", LogLevel::warn},      {"error", LogLevel::error},
        {"critical", LogLevel::critical}, {"off", LogLevel::off},
    };
    for (const auto& [value, level] : cases) {
        EXPECT_EQ(log_level_from(value), level) << (value ? value : "(unset)");
    }
}

// The real program without a usable display: the shell fails to start, whichever shell is built in.
TEST(WindowPathProgram, NoDisplayEndsWithTheStartBox) {
    // Both display variables are emptied and the SDL driver named does not exist, so the start
    // must fail on a desktop machine too.
    const test::ModeRun run =
        test::run_pralune({}, "", {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=pralune-no-such-driver"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.output.starts_with("Pralune - Erro\nErro ao iniciar a aplicação:\n")) << run.output;
    // The reason between the heading and the hint depends on the machine and the shell, so only
    // the text around it is compared.
    EXPECT_NE(run.output.find("\n\nDica: tente atualizar drivers de GPU/OpenGL.\nby Ostrevo | v3.2.0 (build 1236)\nError: "),
              std::string::npos)
        << run.output;
}

// A display that is named but cannot be reached: the program ends at once with the start
// box, whose text also reaches standard error although a box was tried (nothing blocks:
// the dialog program cannot open the display either).
TEST(WindowPathProgram, UnreachableDisplayEndsWithTheStartTextOnStandardError) {
    int free_display = 200;
    // An X server numbered n keeps a socket Xn and a lock file .Xn-lock, and either one marks the
    // number as taken. With socket X200 and .X201-lock present, the loop stops at 202.
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(free_display)) ||
           std::filesystem::exists("/tmp/.X" + std::to_string(free_display) + "-lock")) {
        ++free_display;
    }
    test::TempFolder dir;
    // The empty PRALUNE_NO_MESSAGE_BOX lets the box be tried, unlike in the fixture tests.
    const std::vector<std::string> common = {"PRALUNE_NO_MESSAGE_BOX=", "SDL_VIDEODRIVER=",
                                             std::string("BRISQUEL_CURL=") + PRALUNE_TEST_PROGRAMS + "/fake_curl",
                                             "FAKE_CURL_ARGS=" + (dir / "curl_args.txt").string(),
                                             "BRISQUEL_STATE_DIR=" + (dir / "state").string()};
    // Each row names one unreachable display and empties the other variable, so the two kinds are
    // tried separately.
    const std::vector<std::vector<std::string>> displays = {
        {"DISPLAY=:" + std::to_string(free_display), "WAYLAND_DISPLAY="},
        {"DISPLAY=", "WAYLAND_DISPLAY=pralune-no-such-wayland-socket"},
    };
    for (const auto& display : displays) {
        SCOPED_TRACE(display[0] + " " + display[1]);
        auto env = common;
        env.insert(env.end(), display.begin(), display.end());
        // `timeout` ends a program that would otherwise run unseen for ever (exit code 124).
        const test::ModeRun run = test::run_pralune({"60", PRALUNE_BUILD_DIR "/pralune"}, "/usr/bin/timeout", env);
        EXPECT_EQ(run.exit_code, 1) << run.output;
        // Searched for anywhere, not only at the start, so other output may come before the box.
        EXPECT_NE(run.output.find("Pralune - Erro\nErro ao iniciar a aplicação:\n"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("\n\nDica: tente atualizar drivers de GPU/OpenGL.\nby Ostrevo | v3.2.0 (build 1236)\n"),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("\nError: "), std::string::npos) << run.output;
        // Both rounds share this folder, so a file written in the first would fail the second as
        // well.
        EXPECT_FALSE(std::filesystem::exists(dir / "curl_args.txt")) << "an update check was started";
    }
}

}  // namespace
}  // namespace pralune::cli
