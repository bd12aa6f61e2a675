/*
 * Lists the machine's IPv4 interfaces from the system's address list and picks those fit for
 * multicast. The two functions are meant to be chained, the first one's result being the second
 * one's input; neither keeps state, so each call sees the current interfaces.
 */
#include "platform/network_interfaces.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

namespace pralune::platform {

std::vector<Ipv4Interface> ipv4_interfaces() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    std::vector<Ipv4Interface> out;
    for (const ifaddrs* at = list; at != nullptr; at = at->ifa_next) {
        if (at->ifa_addr == nullptr || at->ifa_addr->sa_family != AF_INET || at->ifa_name == nullptr) continue;
        const unsigned index = ::if_nametoindex(at->ifa_name);
        if (index == 0) continue;
        // The system list has one entry per address. An interface with two addresses appears
        // twice, and the first one listed is kept.
        if (std::ranges::any_of(out, [&](const Ipv4Interface& i) { return i.index == index; })) continue;
        Ipv4Interface iface;
        iface.index = index;
        iface.name = at->ifa_name;
        const auto* in = reinterpret_cast<const sockaddr_in*>(at->ifa_addr);
        std::memcpy(iface.address.data(), &in->sin_addr.s_addr, 4);
        iface.up = (at->ifa_flags & IFF_UP) != 0;
        iface.multicast = (at->ifa_flags & IFF_MULTICAST) != 0;
        iface.loopback = (at->ifa_flags & IFF_LOOPBACK) != 0;
        out.push_back(std::move(iface));
    }
    ::freeifaddrs(list);
    return out;
}

std::vector<Ipv4Interface> multicast_interfaces(const std::vector<Ipv4Interface>& all) {
    std::vector<Ipv4Interface> usable;
    std::ranges::copy_if(all, std::back_inserter(usable), [](const Ipv4Interface& i) { return i.up && i.multicast; });
    // Loopback goes only when another usable interface exists, so a machine that is offline keeps
    // it.
    if (std::ranges::any_of(usable, [](const Ipv4Interface& i) { return !i.loopback; })) {
        std::erase_if(usable, [](const Ipv4Interface& i) { return i.loopback; });
    }
    return usable;
}

}  // namespace pralune::platform
