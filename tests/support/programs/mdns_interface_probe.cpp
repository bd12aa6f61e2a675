// Runs the multicast DNS responder with one service that names no address, inside a
// network namespace made by the test, until the file named by its second argument exists
// (or 60 s pass), then says goodbye. It refuses to run (exit code 7) where any interface
// but loopback and the test's own veth ends exists, so it never multicasts on a real
// network. The first argument is the instance name.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "support/namespace_multicast.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    if (!pralune::test::only_loopback_and_test_pairs()) {
        std::fprintf(stderr, "refused: interfaces other than loopback and the test's veth ends are present\n");
        return 7;
    }
    pralune::platform::MdnsServiceRecord record;
    record.service_type = "_omt._tcp.local.";
    record.instance_name = argv[1];
    record.host_name = "studio-pc.local.";
    record.port = 6400;
    auto responder = pralune::test::start_test_responder(record);
    if (!responder) return 4;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(argv[2]) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}
