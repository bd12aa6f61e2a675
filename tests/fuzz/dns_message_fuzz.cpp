// A received multicast DNS message: the packet reader over every section, and the
// responder's question answerer with the response it would send.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

#include "fuzz/fuzz_check.h"
#include "platform/dns_packet.h"
#include "platform/mdns_records.h"

namespace {

using pralune::fuzz::check;
using namespace pralune::platform;

const MdnsPublishedService& service() {
    static const MdnsPublishedService published = [] {
        MdnsServiceRecord record;
        record.service_type = "_omt._tcp.local.";
        record.instance_name = "Studio (Pralune 1.2)";
        record.host_name = "studio-pc.local.";
        record.addresses = {{192, 168, 1, 10}, {10, 0, 0, 2}};
        record.port = 6400;
        record.txt = {"v=1"};
        return *prepare_mdns_service(record);
    }();
    return published;
}

// A name read must be a valid name that writes and reads back unchanged.
void check_name(const DnsName& name) {
    check(check_dns_name(name).has_value(), "a name read is a valid DNS name");
    DnsWriter w;
    w.name(name);
    const auto bytes = w.take();
    DnsReader again(bytes);
    const auto back = again.name();
    check(back && *back == name && again.offset() == bytes.size(), "a name read writes and reads back the same");
}

// A name inside record data; pointers in it may reach anywhere earlier in the packet.
void check_name_at(std::span<const std::uint8_t> packet, std::size_t offset) {
    DnsReader r(packet);
    if (!r.skip(offset)) return;
    if (const auto name = r.name()) check_name(*name);
}

struct Counts {
    std::uint16_t questions = 0, answers = 0, authority = 0, additional = 0;
    bool operator==(const Counts&) const = default;
};

struct Walk {
    std::uint16_t flags = 0;
    Counts declared;  // in the header
    Counts read;      // entries that read whole, in order, up to the first cut one
};

// Walks the whole message; nothing when the header is cut.
std::optional<Walk> walk(std::span<const std::uint8_t> packet) {
    DnsReader r(packet);
    const auto id = r.u16();
    const auto flags = r.u16();
    Counts counts;
    for (std::uint16_t* count : {&counts.questions, &counts.answers, &counts.authority, &counts.additional}) {
        const auto n = r.u16();
        if (!id || !flags || !n) return std::nullopt;
        *count = *n;
    }
    Counts read;
    for (; read.questions < counts.questions; ++read.questions) {
        const auto name = r.name();
        if (!name || !r.u16() || !r.u16()) break;
        check_name(*name);
    }
    const unsigned records = unsigned{counts.answers} + counts.authority + counts.additional;
    for (unsigned i = 0; read.questions == counts.questions && i < records; ++i) {
        const auto name = r.name();
        const auto type = r.u16();
        const auto klass = r.u16();
        const auto ttl = r.u32();
        const auto length = r.u16();
        if (!name || !type || !klass || !ttl || !length) break;
        check_name(*name);
        const std::size_t data_at = r.offset();
        if (!r.skip(*length)) break;
        if (*type == dns_type::PTR) check_name_at(packet, data_at);
        if (*type == dns_type::SRV && *length >= 6) check_name_at(packet, data_at + 6);
        ++(i < counts.answers ? read.answers : i < counts.answers + counts.authority ? read.authority : read.additional);
    }
    check(r.offset() <= packet.size(), "the reader stays inside the packet");
    return Walk{*flags, counts, read};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> packet(data, size);
    const auto query = walk(packet);

    const unsigned asked = mdns_kinds_asked(packet, service());
    check((asked & ~MDNS_ALL) == 0, "only known record kinds are asked for");
    if (asked == 0) return 0;
    check(query && (query->flags & 0x8000) == 0, "only queries are answered");
    // Questions past the per-message bound are never read, so they may be cut.
    check(query->read.questions >= std::min<unsigned>(query->declared.questions, MDNS_MAX_QUESTIONS),
          "only whole questions are answered");

    const auto response = walk(build_mdns_response(service(), asked));
    check(response && (response->flags & 0x8000) != 0, "the answer is a response");
    check(response->read == response->declared, "the answer reads whole");
    check(response->declared.questions == 0 && response->declared.answers > 0, "the answer holds records, no question");
    return 0;
}
