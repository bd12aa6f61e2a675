// Runs the multicast DNS responder with one service that names no address, inside a
// network namespace made by the test, until the file named by its second argument exists
// (or 60 s pass), then says goodbye. It refuses to run (exit code 7) where any interface
// but loopback and the test's own "prl*" veth ends exists, so it never multicasts on a
// real network. The first argument is the instance name.
#include <net/if.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/mdns_responder.h"

using namespace pralune::platform;

namespace {

bool only_test_interfaces() {
    struct if_nameindex* names = ::if_nameindex();
    if (names == nullptr) return false;
    bool ok = true;
    for (const struct if_nameindex* n = names; n->if_index != 0; ++n) {
        const std::string name = n->if_name;
        ok = ok && (name == "lo" || name.starts_with("prl"));
    }
    ::if_freenameindex(names);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    if (!only_test_interfaces()) {
        std::fprintf(stderr, "refused: interfaces other than loopback and prl* are present\n");
        return 7;
    }
    auto responder = MdnsResponder::start();
    if (!responder) {
        std::fprintf(stderr, "%s\n", responder.error().c_str());
        return 4;
    }
    MdnsServiceRecord record;
    record.service_type = "_omt._tcp.local.";
    record.instance_name = argv[1];
    record.host_name = "studio-pc.local.";
    record.port = 6400;
    if (auto ok = (*responder)->register_service(record); !ok) {
        std::fprintf(stderr, "%s\n", ok.error().c_str());
        return 5;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(argv[2]) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}
