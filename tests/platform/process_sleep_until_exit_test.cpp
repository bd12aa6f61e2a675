/*
 * Checks that sleep_until_exit returns early when the child ends and otherwise waits out its
 * limit. Wide time margins keep a slow machine from failing the test.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/process.h"

namespace pralune::platform {
namespace {

using namespace std::chrono_literals;

TEST(ChildProcessSleep, WakesWhenTheChildEndsAndNotBeforeTheLimitOtherwise) {
    SpawnOptions quick;
    quick.argv = {"sh", "-c", "sleep 0.2"};
    quick.search_path = true;
    auto child = ChildProcess::spawn(quick);
    ASSERT_TRUE(child) << child.error();
    auto start = std::chrono::steady_clock::now();
    child->sleep_until_exit(10s);
    // The child lasts about 0.2 s, so returning in under 5 s means its exit cut the 10 s limit
    // short.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    auto status = child->try_wait();
    ASSERT_TRUE(status && *status);
    EXPECT_EQ((*status)->code, 0);

    SpawnOptions slow;
    slow.argv = {"sleep", "30"};
    slow.search_path = true;
    auto sleeper = ChildProcess::spawn(slow);
    ASSERT_TRUE(sleeper) << sleeper.error();
    start = std::chrono::steady_clock::now();
    sleeper->sleep_until_exit(100ms);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    auto running = sleeper->try_wait();
    ASSERT_TRUE(running);
    // The call succeeded but holds no status, which means the child is still running.
    EXPECT_FALSE(*running);
    // Otherwise the sleeper would linger for its 30 s.
    sleeper->kill();
}

}  // namespace
}  // namespace pralune::platform
