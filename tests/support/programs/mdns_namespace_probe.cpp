// Runs inside a private network namespace (only loopback, with a multicast route) and
// records what a multicast DNS listener sees of the responder: its announcements, its
// answer to a query and its goodbye. Writes one line per received response to the file
// named by its argument: "<phase> <hex bytes>", and first "route <address>|none", the
// address the system picks towards the internet (there is no route here).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dns_packet.h"
#include "platform/mdns_responder.h"
#include "platform/tcp_socket.h"

using namespace pralune::platform;
using Clock = std::chrono::steady_clock;

namespace {

int open_listener() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(5353);
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) < 0) return -1;
    ip_mreq join{};
    join.imr_multiaddr.s_addr = inet_addr("224.0.0.251");
    join.imr_interface.s_addr = htonl(INADDR_ANY);
    if (::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) < 0) return -1;
    return fd;
}

void send_to_group(int fd, const std::vector<std::uint8_t>& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(5353);
    to.sin_addr.s_addr = inet_addr("224.0.0.251");
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

// Writes every response (not the queries looped back) that arrives within `span`.
void collect(int fd, std::ofstream& out, const char* phase, std::chrono::milliseconds span) {
    const auto until = Clock::now() + span;
    std::vector<std::uint8_t> buffer(9000);
    while (Clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0))) <= 0) continue;
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n < 12 || (buffer[2] & 0x80) == 0) continue;
        out << phase << ' ';
        char hex[3];
        for (ssize_t i = 0; i < n; ++i) {
            std::snprintf(hex, sizeof hex, "%02x", buffer[static_cast<std::size_t>(i)]);
            out << hex;
        }
        out << '\n';
    }
}

std::vector<std::uint8_t> query(const DnsName& name, std::uint16_t type) {
    DnsWriter w;
    for (std::uint16_t v : {0, 0, 1, 0, 0, 0}) w.u16(v);
    w.name(name);
    w.u16(type);
    w.u16(DNS_CLASS_IN);
    return w.take();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::ofstream out(argv[1]);
    const auto route = local_ipv4_toward({{192, 0, 2, 1}, 80});
    out << "route " << (route ? to_string(*route) : "none") << '\n';

    const int listener = open_listener();
    if (listener < 0) {
        std::perror("listener");
        return 3;
    }
    auto responder = MdnsResponder::start();
    if (!responder) {
        std::fprintf(stderr, "%s\n", responder.error().c_str());
        return 4;
    }
    MdnsServiceRecord record;
    record.service_type = "_omt._tcp.local.";
    record.instance_name = "STUDIO-PC (Didev)";
    record.host_name = "STUDIO-PC.local.";
    record.addresses = {{127, 0, 0, 1}};
    record.port = 6400;
    if (auto ok = (*responder)->register_service(record); !ok) {
        std::fprintf(stderr, "%s\n", ok.error().c_str());
        return 5;
    }
    collect(listener, out, "announce", std::chrono::milliseconds(2300));

    // Hostile messages first: a compression loop and a truncated question. The responder
    // must stay up and answer the real query after them.
    send_to_group(listener, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0xC0, 12, 0, 33, 0, 1});
    send_to_group(listener, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 9, 'S', 'T'});
    send_to_group(listener, query({"STUDIO-PC (Didev)", "_omt", "_tcp", "local"}, dns_type::SRV));
    collect(listener, out, "answer", std::chrono::milliseconds(1500));

    responder->reset();
    collect(listener, out, "goodbye", std::chrono::milliseconds(500));
    ::close(listener);
    return out.good() ? 0 : 6;
}
