// A thread put in the background: its own nice value raised by ten, up to the lowest, and no
// other thread's changed.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <expected>
#include <string>
#include <thread>

#include "platform/threads.h"

namespace pralune::platform {
namespace {

int nice_of(id_t thread) {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, thread);
    EXPECT_FALSE(nice == -1 && errno != 0);
    return nice;
}

id_t this_thread() { return static_cast<id_t>(syscall(SYS_gettid)); }

TEST(BackgroundThread, RaisesItsOwnNiceValueByTenUpToTheLowestAndLeavesTheOthersBe) {
    const int caller_before = nice_of(this_thread());
    // From where the thread starts (as it inherits it) and from one already near the bottom.
    for (const int start : {caller_before, 15}) {
        int before = 0, after = 0;
        std::expected<void, std::string> lowered;
        std::thread worker([&] {
            const id_t me = this_thread();
            if (start > nice_of(me)) {
                ASSERT_EQ(setpriority(PRIO_PROCESS, me, start), 0);
            }
            before = nice_of(me);
            lowered = run_in_background();
            after = nice_of(me);
        });
        worker.join();
        ASSERT_TRUE(lowered) << lowered.error();
        EXPECT_EQ(after, std::min(before + 10, 19)) << "from " << before;
        EXPECT_EQ(nice_of(this_thread()), caller_before);
    }
}

}  // namespace
}  // namespace pralune::platform
