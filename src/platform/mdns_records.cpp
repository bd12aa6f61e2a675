/*
 * Turns a service description into checked DNS names, works out which of its records a query
 * wants, and writes the response that carries them. Preparation comes first, since matching and
 * writing both rely on the names and TXT items it has checked. Record kinds travel as a bit mask:
 * the query parser yields one, and the response builder takes one and adds the records a client
 * would ask for next.
 */
#include "platform/mdns_records.h"

#include <algorithm>

namespace pralune::platform {
namespace {

constexpr std::uint16_t FLAGS_RESPONSE_AUTHORITATIVE = 0x8400;
constexpr std::uint16_t FLAG_QR = 0x8000;
constexpr std::uint16_t OPCODE_MASK = 0x7800;
constexpr std::uint16_t CACHE_FLUSH = 0x8000;  // unique records: receivers replace what they hold
constexpr std::uint16_t QCLASS_MASK = 0x7FFF;  // the top bit of a question's class asks for unicast
constexpr std::uint16_t CLASS_ANY = 255;

// Keeps the part of `of_name`, the kinds that exist under the matched name, that the question type
// selects. For the instance name, which has SRV and TXT, a TXT question gives MDNS_TXT, ANY gives
// both and A gives 0.
unsigned kinds_for(std::uint16_t type, unsigned of_name) {
    switch (type) {
    case dns_type::ANY: return of_name;
    case dns_type::PTR: return of_name & MDNS_PTR;
    case dns_type::SRV: return of_name & MDNS_SRV;
    case dns_type::TXT: return of_name & MDNS_TXT;
    case dns_type::A: return of_name & MDNS_A;
    default: return 0;
    }
}

// Holds a reference to the service, which must outlive the writer. One writer serves both record
// sections of a message, so the second continues where the first stopped.
class ResponseWriter {
public:
    ResponseWriter(const MdnsPublishedService& service, bool goodbye) : s_(service), goodbye_(goodbye) {}

    // Writes the records of `kinds`; gives how many were written.
    std::uint16_t records(unsigned kinds) {
        std::uint16_t count = 0;
        if (kinds & MDNS_PTR) {
            // No cache-flush bit here: other machines may hold PTR records under the same service
            // name, and the bit would make receivers drop those.
            const std::size_t len = begin(s_.service, dns_type::PTR, DNS_CLASS_IN, s_.other_ttl_seconds);
            w_.name(s_.instance);
            end(len);
            ++count;
        }
        if (kinds & MDNS_SRV) {
            const std::size_t len = begin(s_.instance, dns_type::SRV, DNS_CLASS_IN | CACHE_FLUSH, s_.host_ttl_seconds);
            w_.u16(0);  // priority
            w_.u16(0);  // weight
            w_.u16(s_.port);
            w_.name(s_.host);
            end(len);
            ++count;
        }
        if (kinds & MDNS_TXT) {
            const std::size_t len = begin(s_.instance, dns_type::TXT, DNS_CLASS_IN | CACHE_FLUSH, s_.other_ttl_seconds);
            if (s_.txt.empty()) w_.u8(0);  // an empty TXT record still holds one empty string
            for (const auto& item : s_.txt) {
                // The length prefix is a single byte; the cast loses nothing because
                // prepare_mdns_service refuses items over 255 bytes.
                w_.u8(static_cast<std::uint8_t>(item.size()));
                w_.raw({reinterpret_cast<const std::uint8_t*>(item.data()), item.size()});
            }
            end(len);
            ++count;
        }
        if (kinds & MDNS_A) {
            // One record per address, so the count returned can exceed the number of kinds asked
            // for, and is 0 for MDNS_A alone when there are no addresses.
            for (const auto& address : s_.addresses) {
                const std::size_t len = begin(s_.host, dns_type::A, DNS_CLASS_IN | CACHE_FLUSH, s_.host_ttl_seconds);
                w_.raw(address);
                end(len);
                ++count;
            }
        }
        return count;
    }

    DnsWriter& writer() { return w_; }

private:
    // Writes the record head up to its data length; gives where that length goes.
    std::size_t begin(const DnsName& name, std::uint16_t type, std::uint16_t klass, std::uint32_t ttl) {
        w_.name(name);
        w_.u16(type);
        w_.u16(klass);
        w_.u32(goodbye_ ? 0 : ttl);
        const std::size_t at = w_.size();
        w_.u16(0);
        return at;
    }
    // The 2 taken off is the length field itself. For an A record with its field at offset 50, the
    // size is 56 after the four address bytes, and 56 - 50 - 2 = 4 is stored.
    void end(std::size_t length_at) { w_.patch_u16(length_at, static_cast<std::uint16_t>(w_.size() - length_at - 2)); }

    const MdnsPublishedService& s_;
    bool goodbye_;
    DnsWriter w_;
};

}  // namespace

std::expected<MdnsPublishedService, std::string> prepare_mdns_service(const MdnsServiceRecord& record) {
    MdnsPublishedService out;
    auto service = dns_name_from_text(record.service_type);
    if (!service) return std::unexpected(service.error());
    out.service = std::move(*service);
    out.instance = out.service;
    // Inserted whole as the first label, not parsed from text, so dots in it do not split it: "Cam
    // 1.2" stays one label before those of the service type.
    out.instance.insert(out.instance.begin(), record.instance_name);
    // The service type passed on its own, but the added label can itself be invalid or make the
    // whole name too long.
    if (auto ok = check_dns_name(out.instance); !ok) return std::unexpected(ok.error());
    auto host = dns_name_from_text(record.host_name);
    if (!host) return std::unexpected(host.error());
    out.host = std::move(*host);
    for (const auto& item : record.txt) {
        if (item.empty() || item.size() > 255) return std::unexpected("TXT item empty or longer than 255 bytes");
    }
    out.addresses = record.addresses;
    out.port = record.port;
    out.txt = record.txt;
    out.host_ttl_seconds = record.host_ttl_seconds;
    out.other_ttl_seconds = record.other_ttl_seconds;
    return out;
}

unsigned mdns_kinds_asked(std::span<const std::uint8_t> message, const MdnsPublishedService& service) {
    DnsReader r(message);
    const auto id = r.u16();
    const auto flags = r.u16();
    const auto questions = r.u16();
    // Skips the three remaining header counts, two bytes each, to reach the first question.
    if (!id || !flags || !questions || !r.skip(6)) return 0;
    if ((*flags & FLAG_QR) != 0 || (*flags & OPCODE_MASK) != 0) return 0;
    unsigned asked = 0;
    // A real query asks a few questions; the rest of a crafted one is not read.
    const unsigned read = std::min<unsigned>(*questions, MDNS_MAX_QUESTIONS);
    for (unsigned i = 0; i < read; ++i) {
        const auto name = r.name();
        const auto type = r.u16();
        const auto klass = r.u16();
        if (!name || !type || !klass) return 0;  // truncated: ignore the whole message
        // Drops the unicast-reply bit before comparing: class 0x8001 becomes 1, the Internet
        // class.
        const std::uint16_t c = *klass & QCLASS_MASK;
        if (c != DNS_CLASS_IN && c != CLASS_ANY) continue;
        // Kinds add up over the questions, so one message asking for PTR and A gets both in a
        // single mask. The question type is filtered per name: an SRV question for the host name
        // adds nothing.
        if (dns_names_equal(*name, service.service)) asked |= kinds_for(*type, MDNS_PTR);
        if (dns_names_equal(*name, service.instance)) asked |= kinds_for(*type, MDNS_SRV | MDNS_TXT);
        if (dns_names_equal(*name, service.host)) asked |= kinds_for(*type, MDNS_A);
    }
    return asked;
}

std::vector<std::uint8_t> build_mdns_response(const MdnsPublishedService& service, unsigned answers, bool goodbye) {
    unsigned additional = 0;
    if (answers & MDNS_PTR) additional |= MDNS_SRV | MDNS_TXT | MDNS_A;
    if (answers & MDNS_SRV) additional |= MDNS_A;
    // A record already among the answers is not sent twice. For PTR alone, SRV, TXT and A go in as
    // additional; for PTR and SRV, TXT and A do; for MDNS_ALL, nothing is left.
    additional &= ~answers;

    ResponseWriter out(service, goodbye);
    DnsWriter& w = out.writer();
    w.u16(0);  // id: 0 in multicast responses
    w.u16(FLAGS_RESPONSE_AUTHORITATIVE);
    w.u16(0);  // questions
    w.u16(0);  // answers, patched below
    w.u16(0);  // authority
    w.u16(0);  // additional, patched below
    // The order of these two calls matters: sections are told apart only by position and count,
    // and answers come before additional records.
    const std::uint16_t answer_count = out.records(answers);
    const std::uint16_t additional_count = out.records(additional);
    // Offsets into the 12-byte header: six 16-bit fields, with the answer count fourth (byte 6)
    // and the additional count sixth (byte 10). They are known only once the records are written.
    w.patch_u16(6, answer_count);
    w.patch_u16(10, additional_count);
    return w.take();
}

}  // namespace pralune::platform
