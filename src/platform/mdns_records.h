#pragma once
// The DNS-SD records of one announced service (PTR, SRV, TXT, A) and the multicast DNS
// messages about them: which records a query asks for, and the responses that carry them.
#include <chrono>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "platform/dns_packet.h"
#include "platform/tcp_socket.h"

namespace pralune::platform {

// One service as its owner describes it.
struct MdnsServiceRecord {
    std::string service_type;   // e.g. "_omt._tcp.local."
    std::string instance_name;  // one label, any UTF-8, dots included
    std::string host_name;      // e.g. "studio-pc.local."
    // Empty: each interface's own address, filled in by the responder per interface.
    std::vector<Ipv4Address> addresses;
    std::uint16_t port = 0;
    std::vector<std::string> txt;  // "key=value" items, none is allowed
    std::uint32_t host_ttl_seconds = 120;    // SRV and A (RFC 6762 section 10)
    std::uint32_t other_ttl_seconds = 4500;  // PTR and TXT
};

// The same service in checked wire form.
struct MdnsPublishedService {
    DnsName service;   // _omt._tcp.local
    DnsName instance;  // the instance label, then the service labels
    DnsName host;
    std::vector<Ipv4Address> addresses;
    std::uint16_t port = 0;
    std::vector<std::string> txt;
    std::uint32_t host_ttl_seconds = 0;
    std::uint32_t other_ttl_seconds = 0;
};

// Refuses empty or over-long labels and names and TXT items over 255 bytes.
std::expected<MdnsPublishedService, std::string> prepare_mdns_service(const MdnsServiceRecord& record);

// Record kinds, combinable as bits.
enum MdnsRecordKind : unsigned {
    MDNS_PTR = 1u << 0,
    MDNS_SRV = 1u << 1,
    MDNS_TXT = 1u << 2,
    MDNS_A = 1u << 3,
};
inline constexpr unsigned MDNS_ALL = MDNS_PTR | MDNS_SRV | MDNS_TXT | MDNS_A;

// Questions read from one message; later ones are ignored.
inline constexpr unsigned MDNS_MAX_QUESTIONS = 64;

// The records of `service` that a received message asks for, from its first
// MDNS_MAX_QUESTIONS questions; 0 for responses, other opcodes and malformed or truncated
// messages.
unsigned mdns_kinds_asked(std::span<const std::uint8_t> message, const MdnsPublishedService& service);

// A response with the `answers` kinds in its answer section and the records that help
// resolve them (SRV, TXT and A for a PTR; A for an SRV) as additional records. A goodbye
// carries the same records with time-to-live 0.
std::vector<std::uint8_t> build_mdns_response(const MdnsPublishedService& service, unsigned answers,
                                              bool goodbye = false);

}  // namespace pralune::platform
