// Runs inside a private network namespace (only loopback, with a multicast route) and
// records what a multicast DNS listener sees of the responder: its announcements, its
// answer to a query and its goodbye. Writes one line per received response to the file
// named by its argument: "<phase> <hex bytes>", and first "route <address>|none", the
// address the system picks towards the internet (there is no route here). It refuses to
// run (exit code 7) where any interface but loopback exists, so it never multicasts on a
// real network.
#include <arpa/inet.h>
#include <net/if.h>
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
#include "support/namespace_multicast.h"

using namespace pralune::platform;
using Clock = std::chrono::steady_clock;

namespace {

void send_to_group(int fd, const std::vector<std::uint8_t>& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(5353);
    to.sin_addr.s_addr = inet_addr("224.0.0.251");
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

// Writes every response (not the queries looped back) that arrives within `span`.
void collect(int fd, std::ofstream& out, const char* phase, std::chrono::milliseconds span) {
    pralune::test::collect_mdns_responses(fd, span, [&](std::span<const std::uint8_t> bytes) {
        out << phase << ' ';
        char hex[3];
        for (std::uint8_t b : bytes) {
            std::snprintf(hex, sizeof hex, "%02x", b);
            out << hex;
        }
        out << '\n';
        return true;
    });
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
    if (!pralune::test::only_loopback()) {
        std::fprintf(stderr, "refused: interfaces other than loopback are present\n");
        return 7;
    }
    std::ofstream out(argv[1]);
    const auto route = local_ipv4_toward({{192, 0, 2, 1}, 80});
    out << "route " << (route ? to_string(*route) : "none") << '\n';

    const int listener = pralune::test::open_mdns_listener();
    if (listener < 0) {
        std::perror("listener");
        return 3;
    }
    MdnsServiceRecord record;
    record.service_type = "_omt._tcp.local.";
    record.instance_name = "STUDIO-PC (Didev)";
    record.host_name = "STUDIO-PC.local.";
    record.addresses = {{127, 0, 0, 1}};
    record.port = 6400;
    auto responder = pralune::test::start_test_responder(record);
    if (!responder) return 4;
    collect(listener, out, "announce", std::chrono::milliseconds(2300));

    // Hostile messages first: a compression loop and a truncated question. The responder
    // must stay up and answer the real query after them.
    send_to_group(listener, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0xC0, 12, 0, 33, 0, 1});
    send_to_group(listener, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 9, 'S', 'T'});
    send_to_group(listener, query({"STUDIO-PC (Didev)", "_omt", "_tcp", "local"}, dns_type::SRV));
    collect(listener, out, "answer", std::chrono::milliseconds(1500));

    responder.reset();
    collect(listener, out, "goodbye", std::chrono::milliseconds(500));
    ::close(listener);
    return out.good() ? 0 : 6;
}
