/*
 * Answers whether the network interfaces the process can see are ones a test may use, and gives
 * tests both sides of a multicast DNS exchange: the real responder and a plain socket that hears
 * it. The two interface checks share one walk over the system's list and differ only in the names
 * they accept. A caller opens the listener, passes its descriptor to the collecting loop and
 * closes it itself, since no state is kept between calls.
 */
#include "namespace_multicast.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace pralune::test {

namespace {

// A list that cannot be read gives false, so a guard built on this refuses when it cannot tell.
// The list ends with an entry of index 0.
bool every_interface(const std::function<bool(const std::string&)>& allowed) {
    struct if_nameindex* names = ::if_nameindex();
    if (names == nullptr) return false;
    bool all = true;
    for (const struct if_nameindex* n = names; n->if_index != 0; ++n) all = all && allowed(n->if_name);
    ::if_freenameindex(names);
    return all;
}

}  // namespace

bool only_loopback() {
    return every_interface([](const std::string& name) { return name == "lo"; });
}

bool only_loopback_and_test_pairs() {
    return every_interface([](const std::string& name) { return name == "lo" || name.starts_with("prl"); });
}

std::unique_ptr<platform::MdnsResponder> start_test_responder(const platform::MdnsServiceRecord& record) {
    auto responder = platform::MdnsResponder::start();
    if (!responder) {
        std::fprintf(stderr, "%s\n", responder.error().c_str());
        return nullptr;
    }
    if (auto ok = (*responder)->register_service(record); !ok) {
        std::fprintf(stderr, "%s\n", ok.error().c_str());
        return nullptr;
    }
    return std::move(*responder);
}

int open_mdns_listener() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Both options must be set before bind, or the port could not be shared with a responder that
    // already holds it.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(5353);
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    ip_mreq join{};
    join.imr_multiaddr.s_addr = inet_addr("224.0.0.251");
    join.imr_interface.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) < 0 ||
        ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void collect_mdns_responses(int fd, std::chrono::milliseconds span,
                            const std::function<bool(std::span<const std::uint8_t>)>& take) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + span;
    std::vector<std::uint8_t> buffer(9000);
    while (Clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        // The deadline may pass between the loop test and this line; without the max, poll would
        // take the negative time as no limit.
        if (::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0))) <= 0) continue;
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        // A DNS header is 12 bytes long, and the top bit of its third byte is set in responses and
        // clear in queries.
        if (n < 12 || (buffer[2] & 0x80) == 0) continue;
        if (!take(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)))) return;
    }
}

}  // namespace pralune::test
