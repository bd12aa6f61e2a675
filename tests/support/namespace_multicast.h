#pragma once
// For programs that tests run inside their own network namespace: the guard that keeps
// them off real networks, and a multicast DNS listener.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "platform/mdns_responder.h"

namespace pralune::test {

// Run by `sh -c` inside a new namespace (`unshare -rn`): loopback up with multicast and
// a route for 224.0.0.0/4, so multicast reaches nothing but loopback.
inline constexpr const char* NAMESPACE_SETUP = "ip link set lo up multicast on && ip route add 224.0.0.0/4 dev lo";

// True when loopback is the only network interface.
bool only_loopback();
// True when every interface but loopback is one of the tests' own veth ends ("prl...").
bool only_loopback_and_test_pairs();

// The real responder with `record` registered; says why on standard error and gives
// nothing when it cannot start or refuses the record.
std::unique_ptr<platform::MdnsResponder> start_test_responder(const platform::MdnsServiceRecord& record);

// A UDP socket on port 5353 (shared) that has joined 224.0.0.251; -1 on failure.
int open_mdns_listener();

// Hands every multicast DNS response (not the looped-back queries) that arrives within
// `span` to `take`, until `take` returns false.
void collect_mdns_responses(int fd, std::chrono::milliseconds span,
                            const std::function<bool(std::span<const std::uint8_t>)>& take);

}  // namespace pralune::test
