/*
 * Checks how finish_update_check turns what arrives on a channel into an exit code and a JSON
 * file. The table rows prepare the channel before the call, so just the row with no answer has to
 * sit out the 50 ms wait. Two further tests cover a status sent while the wait is running and a
 * client process that hangs until the wait ends. The last test starts the whole program to see the
 * same failure from outside.
 */
#include "cli/check_updates_mode.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <thread>

#include "mode_runner.h"
#include "platform/threads.h"
#include "update/update_fetch.h"

namespace pralune::cli {
namespace {

using namespace std::chrono_literals;
using update::UpdateStatus;

// The version text has to match "available" in NEWER_DOC, which is compared as a whole string.
update::Release newer_release() {
    update::Release r;
    r.schema = 1;
    r.product = "brisquel";
    r.channel = "stable";
    r.platform = "linux-x64";
    r.version = "v3.3.0 (build 1300)";
    r.notes = {"Novo"};
    return r;
}

// Nothing keeps the sender open and silent, so the wait must time out. SendersGone drops it
// unsent, so the receiver finds a closed channel.
enum class Arrival { Status, Nothing, SendersGone };

struct CheckCase {
    const char* name;
    Arrival arrival;
    // Sent only for Arrival::Status; in the other rows it is a filler.
    UpdateStatus status;
    const char* output;  // relative to the test folder; nullptr: no argument 2
    int exit_code;
    const char* document;  // nullptr: no file
};

// Lets GoogleTest name the row in its messages instead of dumping the bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class CheckUpdatesRow : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckUpdatesRow, ExitCodeAndDocument) {
    const CheckCase& c = GetParam();
    test::TempFolder dir;
    // The program name takes index 0 here, so the output path is argument 2.
    std::vector<std::string> args = {"pralune", "--check-updates"};
    if (c.output) args.push_back((dir / c.output).string());

    auto [sender, receiver] = make_channel<UpdateStatus>();
    if (c.arrival == Arrival::Status) sender.send(c.status);
    // In a Status row the sender is dropped after sending, so the row also needs the queued status
    // to outlive its sender.
    if (c.arrival != Arrival::Nothing) sender.reset();

    testing::internal::CaptureStderr();
    EXPECT_EQ(finish_update_check(args, std::move(receiver), 50ms), c.exit_code);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    if (c.document) {
        EXPECT_EQ(test::read_file((dir / c.output).string()), std::string(c.document));
    } else if (c.output) {
        // Covers rows that name a file but must not produce one; nullopt means it could not be
        // opened, which an empty file would not give.
        EXPECT_EQ(test::read_file((dir / c.output).string()), std::nullopt);
    }
    // The receiving end is released: the check's thread can no longer deliver.
    EXPECT_FALSE(sender.valid() && sender.send(UpdateStatus::up_to_date()).has_value());
}

// The j delimiter is needed because the text itself contains )" after the build number, which
// would end a plain raw string.
const char* UP_TO_DATE_DOC = R"j({"available":null,"current":"v3.2.0 (build 1236)","result":"PASS"})j";
const char* NEWER_DOC = R"j({"available":"v3.3.0 (build 1300)","current":"v3.2.0 (build 1236)","result":"PASS"})j";

INSTANTIATE_TEST_SUITE_P(
    Rows, CheckUpdatesRow,
    testing::Values(
        CheckCase{"up_to_date", Arrival::Status, UpdateStatus::up_to_date(), "u.json", 0, UP_TO_DATE_DOC},
        CheckCase{"newer", Arrival::Status, UpdateStatus::newer(newer_release()), "u.json", 0, NEWER_DOC},
        CheckCase{"passed_without_output_path", Arrival::Status, UpdateStatus::up_to_date(), nullptr, 1, nullptr},
        CheckCase{"write_fails", Arrival::Status, UpdateStatus::up_to_date(), "no/such/u.json", 1, nullptr},
        CheckCase{"failed_status", Arrival::Status, UpdateStatus::failed(update::TEXT_NO_CONNECTION), "u.json", 1,
                  nullptr},
        CheckCase{"no_answer_in_time", Arrival::Nothing, UpdateStatus::up_to_date(), "u.json", 1, nullptr},
        CheckCase{"closed_without_status", Arrival::SendersGone, UpdateStatus::up_to_date(), "u.json", 1, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckUpdates, StatusArrivingDuringTheWaitIsTaken) {
    test::TempFolder dir;
    auto [sender, receiver] = make_channel<UpdateStatus>();
    // The sender moves into the thread, and the lambda is mutable because sending works on that
    // captured copy, which a plain lambda would hold as const.
    std::thread late = platform::spawn_joinable([s = std::move(sender)]() mutable {
        std::this_thread::sleep_for(100ms);
        s.send(UpdateStatus::up_to_date());
    });
    // The status comes after about 100 ms, so the 10 s limit leaves room for a slow machine
    // without slowing a normal run.
    EXPECT_EQ(finish_update_check({"pralune", "--check-updates", (dir / "u.json").string()}, std::move(receiver), 10s), 0);
    late.join();
    EXPECT_EQ(test::read_file((dir / "u.json").string()), std::string(UP_TO_DATE_DOC));
}

// A client that never ends is killed and reaped once the wait runs out: nothing of the
// check outlives the mode.
TEST(CheckUpdates, AbandonedClientIsKilledAndReaped) {
    test::TempFolder dir;
    const auto pid_file = dir / "curl.pid";
    update::UpdateFetchOptions options;
    options.curl_path = std::string(PRALUNE_TEST_PROGRAMS) + "/fake_curl";
    options.host = "updates.test";
    options.extra_env = {"FAKE_CURL_HANG=1", "FAKE_CURL_PID_FILE=" + pid_file.string()};
    auto receiver = update::start_update_check(options);
    // Waits at most 3000 x 10 ms, or 30 s, for the client to leave its process id. Without this
    // the check could be abandoned before there was a process to kill.
    for (int i = 0; i < 3000 && !std::filesystem::exists(pid_file); ++i) std::this_thread::sleep_for(10ms);
    const auto pid_text = test::read_file(pid_file.string());
    ASSERT_TRUE(pid_text) << "the fake client never started";
    const pid_t pid = std::stoi(*pid_text);
    // Signal 0 delivers nothing and just tests that the process exists. It proves the client was
    // alive, so its absence later is the work of the call below.
    ASSERT_EQ(::kill(pid, 0), 0);

    EXPECT_EQ(finish_update_check({"pralune", "--check-updates", (dir / "u.json").string()}, std::move(receiver), 100ms), 1);
    // Reaped, not a zombie: the process id no longer exists.
    EXPECT_EQ(::kill(pid, 0), -1);
    // ESRCH means no such process; another error, such as EPERM, would mean the process is still
    // there. errno has to be read before another call can change it.
    EXPECT_EQ(errno, ESRCH);
}

// The wiring in the real program: an HTTPS client that cannot be started fails the check.
TEST(CheckUpdatesProgram, ClientThatCannotStartEndsWithOneAndWritesNothing) {
    test::TempFolder dir;
    // The empty second argument selects the built program. The client path points into the new
    // temporary folder, where nothing has that name.
    const auto run = test::run_pralune({"--check-updates", (dir / "u.json").string()}, "",
                                       {"BRISQUEL_CURL=" + (dir / "no-such-curl").string()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(test::read_file((dir / "u.json").string()), std::nullopt);
}

}  // namespace
}  // namespace pralune::cli
