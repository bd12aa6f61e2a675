#pragma once
// Building DNS queries and taking responses apart, for multicast DNS tests.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dns_packet.h"

namespace pralune::test {

struct DnsTestRecord {
    std::string name;  // labels joined with '.', ending in '.'
    std::uint16_t type = 0;
    std::uint16_t klass = 0;  // cache-flush bit included
    std::uint32_t ttl = 0;
    std::vector<std::uint8_t> data;
    std::string target;  // PTR and SRV: the name pointed at
    std::uint16_t port = 0;  // SRV
};

struct DnsTestMessage {
    std::uint16_t id = 0;
    std::uint16_t flags = 0;
    std::uint16_t questions = 0;
    std::vector<DnsTestRecord> answers;
    std::vector<DnsTestRecord> additional;
};

std::string dns_test_name_text(const platform::DnsName& name);
std::optional<DnsTestMessage> decode_dns_test_message(std::span<const std::uint8_t> bytes);

struct DnsTestQuestion {
    platform::DnsName name;
    std::uint16_t type = 0;
    std::uint16_t klass = platform::DNS_CLASS_IN;
};
// A standard query (id 0, flags 0) with the given questions.
std::vector<std::uint8_t> dns_test_query(const std::vector<DnsTestQuestion>& questions);

}  // namespace pralune::test
