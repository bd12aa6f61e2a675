#include "platform/whole_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_dir.h"

namespace pralune::platform {
namespace {

using namespace std::chrono_literals;

// A FIFO named as a logo or font must not hold the UI thread until someone writes to it.
TEST(ReadWholeFile, FifoAndDeviceAreRefusedWithoutWaiting) {
    test::ScratchDir scratch;
    const auto fifo = scratch.path() / "pipe.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::filesystem::path> paths = {fifo, "/dev/zero"};
    for (const auto& path : paths) {
        std::atomic<bool> done{false};
        std::optional<std::string> error;
        std::thread reader([&] {
            auto got = read_whole_file(path);
            if (!got) error = got.error();
            done = true;
        });
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (!done && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
        if (!done) {
            ADD_FAILURE() << path << ": still waiting";
            // Release the blocked open so the test can end.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            if (writer >= 0) ::close(writer);
        }
        reader.join();
        EXPECT_EQ(error, "not a regular file: " + path.string());
    }
    const auto file = scratch.write("a.bin", "abc");
    const auto got = read_whole_file(file);
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(got->begin(), got->end()), "abc");
}

}  // namespace
}  // namespace pralune::platform
