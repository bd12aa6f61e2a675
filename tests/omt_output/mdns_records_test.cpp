/*
 * Checks the mDNS message code without a network, using one sample service. prepare_mdns_service
 * turns the sample record into its published form; queries built as bytes then go through
 * mdns_kinds_asked, which reports the wanted record kinds as a bit mask. In the other direction,
 * build_mdns_response makes a message that the test decoder takes apart again. The last test
 * covers which records are refused before any message exists.
 */
#include "platform/mdns_records.h"

#include <gtest/gtest.h>

#include "support/dns_test_messages.h"

namespace pralune::platform {
namespace {

using test::DnsTestQuestion;
using test::dns_test_query;
using Bytes = std::vector<std::uint8_t>;

MdnsServiceRecord sample_record() {
    MdnsServiceRecord r;
    r.service_type = "_omt._tcp.local.";
    r.instance_name = "box.local. (Didev)";  // dots belong to the one instance label
    r.host_name = "box.local.";
    r.addresses = {{192, 168, 1, 20}};
    r.port = 6400;
    return r;
}

// value() throws if the sample is refused, so the tests that build on it fail at this point.
MdnsPublishedService sample() { return prepare_mdns_service(sample_record()).value(); }

// Names are lists of labels, so a dot inside a label is plain text. INSTANCE therefore has four
// labels although its first one contains two dots.
const DnsName SERVICE{"_omt", "_tcp", "local"};
const DnsName INSTANCE{"box.local. (Didev)", "_omt", "_tcp", "local"};
const DnsName HOST{"box", "local"};

TEST(MdnsRecords, QueriesAskForTheMatchingRecords) {
    const auto service = sample();
    // A second question whose name is "box" and a pointer back to the first one's "local".
    Bytes host_compressed = dns_test_query({{SERVICE, dns_type::PTR}});
    // Byte 5 is the low byte of the header's question count, raised to 2 to match the question
    // appended next.
    host_compressed[5] = 2;
    // The header takes 12 bytes, "_omt" and "_tcp" take 5 each with their length bytes, so "local"
    // starts at offset 22. The bytes 0xC0, 22 point there, and the name reads as "box" followed by
    // "local".
    host_compressed.insert(host_compressed.end(), {3, 'b', 'o', 'x', 0xC0, 12 + 10, 0, dns_type::A, 0, 1});

    // `asked` is the union over all questions in the message, and 0 means no answer is due. The
    // last case joins to the same dotted text as INSTANCE but has six labels, so a comparison of
    // joined strings would wrongly match it.
    struct Case {
        const char* what;
        Bytes message;
        unsigned asked;
    } cases[] = {
        {"PTR of the service type", dns_test_query({{SERVICE, dns_type::PTR}}), MDNS_PTR},
        {"names ignore ASCII case", dns_test_query({{{"_OMT", "_TCP", "LOCAL"}, dns_type::PTR}}), MDNS_PTR},
        {"SRV of the instance", dns_test_query({{INSTANCE, dns_type::SRV}}), MDNS_SRV},
        {"TXT of the instance", dns_test_query({{INSTANCE, dns_type::TXT}}), MDNS_TXT},
        {"ANY of the instance", dns_test_query({{INSTANCE, dns_type::ANY}}), MDNS_SRV | MDNS_TXT},
        {"A of the host", dns_test_query({{HOST, dns_type::A}}), MDNS_A},
        {"unicast-response bit", dns_test_query({{HOST, dns_type::A, 0x8001}}), MDNS_A},
        {"two questions", dns_test_query({{SERVICE, dns_type::PTR}, {HOST, dns_type::ANY}}), MDNS_PTR | MDNS_A},
        {"compressed second name", host_compressed, MDNS_PTR | MDNS_A},
        {"other service", dns_test_query({{{"_http", "_tcp", "local"}, dns_type::PTR}}), 0},
        {"wrong type for the name", dns_test_query({{SERVICE, dns_type::A}}), 0},
        {"other class", dns_test_query({{HOST, dns_type::A, 3}}), 0},
        {"the instance split at its dots is another name", dns_test_query({{{"box", "local", " (Didev)", "_omt", "_tcp", "local"}, dns_type::SRV}}), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(mdns_kinds_asked(c.message, service), c.asked) << c.what;
}

TEST(MdnsRecords, MalformedMessagesAskForNothing) {
    const auto service = sample();
    const Bytes good = dns_test_query({{SERVICE, dns_type::PTR}});
    // Shows that the unbroken query is understood; otherwise the zeros expected below could have
    // another cause than the damage done to each copy.
    ASSERT_EQ(mdns_kinds_asked(good, service), MDNS_PTR);

    Bytes response = good;
    // 0x80 in this byte marks a response and 0x04 an authoritative one.
    response[2] = 0x84;
    Bytes opcode = good;
    // The opcode sits in bits 3 to 6 of this byte: 5 << 3 is 0x28.
    opcode[2] = 0x28;  // opcode 5 (update)
    Bytes more_questions = good;
    more_questions[5] = 2;  // claims a second question that is not there
    Bytes self_pointer(good.begin(), good.begin() + 12);
    // The name starts at offset 12 and points to offset 12, so a reader that follows pointers
    // without a check would loop forever.
    self_pointer.insert(self_pointer.end(), {0xC0, 12, 0, 12, 0, 1});
    Bytes forward_pointer(good.begin(), good.begin() + 12);
    // The pointer at offset 12 leads to 14, where a well-formed label "abcd" stands. The target is
    // readable, so it is the forward direction that must be refused.
    forward_pointer.insert(forward_pointer.end(), {0xC0, 14, 4, 'a', 'b', 'c', 'd', 0, 0, 12, 0, 1});
    Bytes reserved_label(good.begin(), good.begin() + 12);
    // 0x41 has the top bits 01, which is neither a plain length (00) nor a pointer (11).
    reserved_label.insert(reserved_label.end(), {0x41, 'a', 0, 0, 12, 0, 1});
    Bytes label_past_end(good.begin(), good.begin() + 12);
    // The length byte promises 40 bytes and only two follow.
    label_past_end.insert(label_past_end.end(), {40, 'a', 'b'});
    Bytes long_name(good.begin(), good.begin() + 12);
    // Each label has the allowed 63 bytes, so only the total is wrong: 5 * 64 plus the closing
    // zero is 321 bytes.
    for (int i = 0; i < 5; ++i) {
        long_name.push_back(63);
        long_name.insert(long_name.end(), 63, 'x');
    }
    long_name.insert(long_name.end(), {0, 0, 12, 0, 1});

    // The truncated cases end at chosen places. With 16 bytes the name stops after "_om" of a
    // four-byte label; dropping the last 3 of 33 bytes leaves half of the question type.
    struct Case {
        const char* what;
        Bytes message;
    } cases[] = {
        {"empty", {}},
        {"shorter than a header", Bytes(good.begin(), good.begin() + 11)},
        {"cut inside the question", Bytes(good.begin(), good.end() - 3)},
        {"cut inside the name", Bytes(good.begin(), good.begin() + 16)},
        {"a response", response},
        {"another opcode", opcode},
        {"more questions than present", more_questions},
        {"pointer to itself", self_pointer},
        {"pointer forwards", forward_pointer},
        {"reserved label type", reserved_label},
        {"label past the end", label_past_end},
        {"name over 255 bytes", long_name},
    };
    for (const auto& c : cases) EXPECT_EQ(mdns_kinds_asked(c.message, service), 0u) << c.what;
}

// Only the first questions of a message are read: a crafted query cannot make every one
// of thousands of questions cost a walk.
TEST(MdnsRecords, QuestionsPastTheLimitAreNotRead) {
    const auto service = sample();
    const DnsName other{"_http", "_tcp", "local"};
    for (const unsigned at : {MDNS_MAX_QUESTIONS, MDNS_MAX_QUESTIONS + 1}) {
        // The matching question is placed at position `at`, counted from 1, behind at - 1
        // questions that match nothing. At the limit it is still found; one further on the result
        // is 0.
        std::vector<DnsTestQuestion> questions(at - 1, DnsTestQuestion{other, dns_type::PTR});
        questions.push_back({SERVICE, dns_type::PTR});
        EXPECT_EQ(mdns_kinds_asked(dns_test_query(questions), service), at <= MDNS_MAX_QUESTIONS ? MDNS_PTR : 0u) << at;
    }
}

// The additional section holds what a listener would otherwise have to ask for next: a PTR brings
// SRV, TXT and A, an SRV brings A. When all kinds are already answers, nothing is left to add.
TEST(MdnsRecords, ResponsesCarryTheAnswersAndWhatResolvesThem) {
    const auto service = sample();
    struct Case {
        const char* what;
        unsigned answers;
        bool goodbye;
        std::vector<std::uint16_t> answer_types;
        std::vector<std::uint16_t> additional_types;
    } cases[] = {
        {"announcement", MDNS_ALL, false, {dns_type::PTR, dns_type::SRV, dns_type::TXT, dns_type::A}, {}},
        {"PTR answer", MDNS_PTR, false, {dns_type::PTR}, {dns_type::SRV, dns_type::TXT, dns_type::A}},
        {"SRV answer", MDNS_SRV, false, {dns_type::SRV}, {dns_type::A}},
        {"A answer", MDNS_A, false, {dns_type::A}, {}},
        {"goodbye", MDNS_ALL, true, {dns_type::PTR, dns_type::SRV, dns_type::TXT, dns_type::A}, {}},
    };
    for (const auto& c : cases) {
        const auto m = test::decode_dns_test_message(build_mdns_response(service, c.answers, c.goodbye));
        ASSERT_TRUE(m) << c.what;
        // 0x8400 is the response bit plus the authoritative bit.
        EXPECT_EQ(m->flags, 0x8400) << c.what;
        EXPECT_EQ(m->questions, 0) << c.what;
        std::vector<std::uint16_t> types;
        for (const auto& r : m->answers) types.push_back(r.type);
        EXPECT_EQ(types, c.answer_types) << c.what;
        types.clear();
        for (const auto& r : m->additional) types.push_back(r.type);
        EXPECT_EQ(types, c.additional_types) << c.what;
        for (const auto& r : m->answers) {
            // Lifetimes are in seconds: 4500 for PTR and TXT, 120 for SRV and A, which depend on
            // the host. A goodbye sets them all to 0, which tells listeners to drop the records.
            EXPECT_EQ(r.ttl, c.goodbye ? 0u : (r.type == dns_type::PTR || r.type == dns_type::TXT ? 4500u : 120u)) << c.what;
        }
    }

    const auto m = test::decode_dns_test_message(build_mdns_response(service, MDNS_ALL)).value();
    const auto& ptr = m.answers[0];
    EXPECT_EQ(ptr.name, "_omt._tcp.local.");
    EXPECT_EQ(ptr.klass, 1) << "PTR is shared: no cache-flush bit";
    EXPECT_EQ(ptr.target, "box.local. (Didev)._omt._tcp.local.");
    const auto& srv = m.answers[1];
    EXPECT_EQ(srv.name, "box.local. (Didev)._omt._tcp.local.");
    // Class 1 with the top bit set is the cache-flush form, used because this record belongs to
    // one responder alone.
    EXPECT_EQ(srv.klass, 0x8001);
    EXPECT_EQ(srv.port, 6400);
    EXPECT_EQ(srv.target, "box.local.");
    const auto& txt = m.answers[2];
    // TXT data is a run of strings with a length byte each, so an empty string is the single byte
    // 0.
    EXPECT_EQ(txt.data, Bytes{0}) << "no properties: one empty string";
    const auto& a = m.answers[3];
    EXPECT_EQ(a.name, "box.local.");
    EXPECT_EQ(a.data, (Bytes{192, 168, 1, 20}));
}

// The pairs of cases sit on both sides of a limit: 63 bytes for a label, and 255 for a TXT item,
// whose length must fit in one byte.
TEST(MdnsRecords, RecordsWithBadNamesAreRefused) {
    struct Case {
        const char* what;
        void (*change)(MdnsServiceRecord&);
        bool accepted;
    } cases[] = {
        {"sample", [](MdnsServiceRecord&) {}, true},
        {"instance of 63 bytes", [](MdnsServiceRecord& r) { r.instance_name = std::string(63, 'i'); }, true},
        {"instance of 64 bytes", [](MdnsServiceRecord& r) { r.instance_name = std::string(64, 'i'); }, false},
        {"empty instance", [](MdnsServiceRecord& r) { r.instance_name.clear(); }, false},
        {"host label of 64 bytes", [](MdnsServiceRecord& r) { r.host_name = std::string(64, 'h') + ".local."; }, false},
        {"empty host label", [](MdnsServiceRecord& r) { r.host_name = "box..local."; }, false},
        {"host only \".local.\"", [](MdnsServiceRecord& r) { r.host_name = ".local."; }, false},
        {"host without final dot", [](MdnsServiceRecord& r) { r.host_name = "box.local"; }, true},
        {"no address: each interface's own", [](MdnsServiceRecord& r) { r.addresses.clear(); }, true},
        {"TXT item over 255 bytes", [](MdnsServiceRecord& r) { r.txt = {std::string(256, 't')}; }, false},
        {"TXT item of 255 bytes", [](MdnsServiceRecord& r) { r.txt = {std::string(255, 't')}; }, true},
    };
    for (const auto& c : cases) {
        // A fresh record for each case keeps one change from leaking into the next.
        auto record = sample_record();
        c.change(record);
        EXPECT_EQ(prepare_mdns_service(record).has_value(), c.accepted) << c.what;
    }
}

}  // namespace
}  // namespace pralune::platform
