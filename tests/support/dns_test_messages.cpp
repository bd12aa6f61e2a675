/*
 * Takes DNS messages apart into plain structs and builds queries, on top of the platform's
 * DnsReader and DnsWriter. Decoding reads the header, steps over the questions and then reads the
 * records in wire order, so each record must leave the reader exactly at the start of the next. A
 * message cut short gives nullopt rather than a partial result.
 */
#include "dns_test_messages.h"

namespace pralune::test {
namespace {

std::optional<DnsTestRecord> read_record(platform::DnsReader& r, std::span<const std::uint8_t> bytes) {
    DnsTestRecord rec;
    const auto name = r.name();
    const auto type = r.u16();
    const auto klass = r.u16();
    const auto ttl = r.u32();
    const auto length = r.u16();
    if (!name || !type || !klass || !ttl || !length) return std::nullopt;
    rec.name = dns_test_name_text(*name);
    rec.type = *type;
    rec.klass = *klass;
    rec.ttl = *ttl;
    const std::size_t start = r.offset();
    // Subtracting from the size avoids an overflow in start + length.
    if (bytes.size() - start < *length) return std::nullopt;
    rec.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.begin() + static_cast<std::ptrdiff_t>(start + *length));
    if (rec.type == platform::dns_type::PTR) {
        if (auto t = r.name()) rec.target = dns_test_name_text(*t);
    } else if (rec.type == platform::dns_type::SRV) {
        // Steps over priority and weight, which come before the port.
        r.u16();
        r.u16();
        rec.port = r.u16().value_or(0);
        if (auto t = r.name()) rec.target = dns_test_name_text(*t);
    }
    // Continues from the declared length, however far the target name was read and even if that
    // failed.
    platform::DnsReader skip(bytes);
    skip.skip(start + *length);
    r = skip;
    return rec;
}

}  // namespace

std::string dns_test_name_text(const platform::DnsName& name) {
    std::string out;
    for (const auto& label : name) out += label + ".";
    return out;
}

std::optional<DnsTestMessage> decode_dns_test_message(std::span<const std::uint8_t> bytes) {
    platform::DnsReader r(bytes);
    DnsTestMessage m;
    const auto id = r.u16(), flags = r.u16(), qd = r.u16(), an = r.u16(), ns = r.u16(), ar = r.u16();
    if (!id || !flags || !qd || !an || !ns || !ar) return std::nullopt;
    m.id = *id;
    m.flags = *flags;
    m.questions = *qd;
    for (unsigned i = 0; i < *qd; ++i) {
        if (!r.name() || !r.u16() || !r.u16()) return std::nullopt;
    }
    // With 2 answers, 1 authority and 1 additional record, indexes 0 and 1 are answers, 2 is read
    // but dropped, and 3 is additional.
    for (unsigned i = 0; i < unsigned{*an} + *ns + *ar; ++i) {
        auto rec = read_record(r, bytes);
        if (!rec) return std::nullopt;
        if (i < *an) m.answers.push_back(std::move(*rec));
        else if (i >= unsigned{*an} + *ns) m.additional.push_back(std::move(*rec));
    }
    return m;
}

std::vector<std::uint8_t> dns_test_query(const std::vector<DnsTestQuestion>& questions) {
    platform::DnsWriter w;
    w.u16(0);
    w.u16(0);
    w.u16(static_cast<std::uint16_t>(questions.size()));
    w.u16(0);
    w.u16(0);
    w.u16(0);
    for (const auto& q : questions) {
        w.name(q.name);
        w.u16(q.type);
        w.u16(q.klass);
    }
    return w.take();
}

}  // namespace pralune::test
