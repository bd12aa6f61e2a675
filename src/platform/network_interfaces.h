#pragma once
// The machine's IPv4 network interfaces, for multicast on each of them.
#include <string>
#include <vector>

#include "platform/tcp_socket.h"

namespace pralune::platform {

struct Ipv4Interface {
    unsigned index = 0;  // the system's interface number
    std::string name;
    Ipv4Address address{};  // its first IPv4 address
    bool up = false;
    bool multicast = false;
    bool loopback = false;

    bool operator==(const Ipv4Interface&) const = default;
};

// Every interface that has an IPv4 address, one entry per interface; empty when the
// system cannot list them.
std::vector<Ipv4Interface> ipv4_interfaces();

// The interfaces multicast goes out on: those up and multicast-capable, loopback left out
// unless nothing else qualifies (a loopback address means nothing to another machine).
std::vector<Ipv4Interface> multicast_interfaces(const std::vector<Ipv4Interface>& all);

}  // namespace pralune::platform
