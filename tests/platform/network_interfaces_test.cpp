/*
 * Checks which network interfaces are picked for multicast. The first test feeds
 * multicast_interfaces hand-built lists, so its answers do not depend on the machine. The second
 * asks the running system through ipv4_interfaces and therefore needs a loopback interface to be
 * present.
 */
#include "platform/network_interfaces.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pralune::platform {
namespace {

Ipv4Interface iface(unsigned index, const char* name, Ipv4Address address, bool up, bool multicast, bool loopback) {
    return {index, name, address, up, multicast, loopback};
}

TEST(MulticastInterfaces, UpAndMulticastCapableAndLoopbackOnlyWhenAlone) {
    const auto lo = iface(1, "lo", {127, 0, 0, 1}, true, true, true);
    const auto eth = iface(2, "eth0", {10, 0, 0, 1}, true, true, false);
    const auto wlan = iface(3, "wlan0", {192, 168, 1, 5}, true, true, false);
    const auto down = iface(4, "eth1", {10, 9, 0, 1}, false, true, false);
    const auto tunnel = iface(5, "tun0", {10, 8, 0, 1}, true, false, false);
    // Shares index, name and address with lo and differs only in lacking multicast, so its row
    // shows that loopback as a last resort must still be multicast capable.
    const auto quiet_lo = iface(1, "lo", {127, 0, 0, 1}, true, false, true);
    struct Case {
        const char* what;
        std::vector<Ipv4Interface> all;
        std::vector<Ipv4Interface> chosen;
    } cases[] = {
        {"every real one, loopback left out", {lo, eth, wlan}, {eth, wlan}},
        {"down and point-to-point ones left out", {lo, eth, down, tunnel}, {eth}},
        {"loopback when nothing else qualifies", {lo, down, tunnel}, {lo}},
        {"loopback without multicast: none", {quiet_lo}, {}},
        {"nothing", {}, {}},
    };
    // Vector equality also compares order, so the chosen interfaces must keep the order of the
    // input.
    for (const auto& c : cases) EXPECT_EQ(multicast_interfaces(c.all), c.chosen) << c.what;
}

TEST(MulticastInterfaces, TheSystemListsLoopback) {
    const auto all = ipv4_interfaces();
    const auto lo = std::ranges::find_if(all, [](const Ipv4Interface& i) { return i.loopback; });
    ASSERT_NE(lo, all.end());
    EXPECT_EQ(lo->address, (Ipv4Address{127, 0, 0, 1}));
    // The system numbers interfaces from 1, and 0 stands for no interface.
    EXPECT_GT(lo->index, 0u);
}

}  // namespace
}  // namespace pralune::platform
