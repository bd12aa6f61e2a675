// Which swap waits for the vertical blank, and the refresh period the frame schedule paces by.
#include <gtest/gtest.h>

#include <string>

#include "platform_window/swap_policy.h"

namespace pralune::test {
namespace {

using namespace std::chrono_literals;

TEST(SwapPolicy, TheRoomsWindowWaitsWhileItIsShownAndAnUnknownRateIsSixtyHertz) {
    EXPECT_EQ(platform::synced_window<std::string>("main", std::nullopt), "main");
    EXPECT_EQ(platform::synced_window<std::string>("main", std::string("audience")), "audience");
    struct Case {
        int hz;
        std::chrono::microseconds period;
    };
    for (const Case c : {Case{60, 16667us}, Case{144, 6944us}, Case{0, 16667us}, Case{-1, 16667us}}) {
        SCOPED_TRACE(c.hz);
        EXPECT_EQ(std::chrono::round<std::chrono::microseconds>(platform::refresh_period(c.hz)), c.period);
    }
}

}  // namespace
}  // namespace pralune::test
