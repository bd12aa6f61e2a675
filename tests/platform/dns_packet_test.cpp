#include "platform/dns_packet.h"

#include <gtest/gtest.h>

#include <vector>

namespace pralune::platform {
namespace {

// A chain of backward pointers: offset 0 holds the root name, and the pointer at
// 1 + 2 * k reaches it after k + 1 jumps.
std::vector<std::uint8_t> pointer_chain(std::size_t pointers) {
    std::vector<std::uint8_t> bytes = {0};
    for (std::size_t k = 0; k < pointers; ++k) {
        const std::size_t target = k == 0 ? 0 : 1 + 2 * (k - 1);
        bytes.insert(bytes.end(), {static_cast<std::uint8_t>(0xC0 | (target >> 8)), static_cast<std::uint8_t>(target)});
    }
    return bytes;
}

TEST(DnsReader, FollowsAtMostSixteenPointersPerName) {
    for (const std::size_t jumps : {std::size_t{1}, DNS_MAX_POINTER_JUMPS, DNS_MAX_POINTER_JUMPS + 1, std::size_t{4000}}) {
        SCOPED_TRACE(jumps);
        const auto bytes = pointer_chain(jumps);
        DnsReader reader(bytes);
        ASSERT_TRUE(reader.skip(1 + 2 * (jumps - 1)));
        const auto name = reader.name();
        EXPECT_EQ(name.has_value(), jumps <= DNS_MAX_POINTER_JUMPS);
        if (name) {
            EXPECT_TRUE(name->empty());
            EXPECT_EQ(reader.offset(), bytes.size());  // reading goes on after the first pointer
        }
    }
}

}  // namespace
}  // namespace pralune::platform
