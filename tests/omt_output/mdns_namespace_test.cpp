// The responder on a real (private) network: the probe program runs inside a network
// namespace made for this test, where multicast reaches nothing but loopback.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "platform/dns_packet.h"
#include "support/dns_test_messages.h"
#include "support/namespace_multicast.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace pralune {
namespace {

using test::NAMESPACE_SETUP;

using platform::dns_type::A;
using platform::dns_type::PTR;
using platform::dns_type::SRV;
using platform::dns_type::TXT;

std::vector<std::uint8_t> from_hex(const std::string& hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::vector<std::uint16_t> types(const std::vector<test::DnsTestRecord>& records) {
    std::vector<std::uint16_t> out;
    for (const auto& r : records) out.push_back(r.type);
    return out;
}

TEST(MdnsNamespace, ListenerGetsTheAnnouncementAnAnswerAndTheGoodbye) {
    if (test::run_command({"unshare", "-rn", "sh", "-c", NAMESPACE_SETUP}) != 0) {
        GTEST_SKIP() << "cannot create a network namespace with multicast on loopback (unshare -rn); skipped";
    }
    test::TempFolder temp;
    const auto file = (temp / "probe.txt").string();
    const std::string program = PRALUNE_TEST_PROGRAMS "/mdns_namespace_probe";
    const std::string script = std::string(NAMESPACE_SETUP) + " && exec \"$0\" \"$1\"";
    ASSERT_EQ(test::run_command({"unshare", "-rn", "sh", "-c", script, program, file}, /*show_output=*/true), 0);

    std::map<std::string, std::vector<test::DnsTestMessage>> seen;
    std::string route;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string phase, data;
        words >> phase >> data;
        if (phase == "route") {
            route = data;
            continue;
        }
        auto message = test::decode_dns_test_message(from_hex(data));
        ASSERT_TRUE(message) << line;
        seen[phase].push_back(std::move(*message));
    }

    // No route out of the namespace: the announced address falls back to loopback.
    EXPECT_TRUE(route == "0.0.0.0" || route == "none") << route;

    ASSERT_EQ(seen["announce"].size(), 2u) << "two announcements, a second apart";
    const auto& announcement = seen["announce"][0];
    ASSERT_EQ(types(announcement.answers), (std::vector<std::uint16_t>{PTR, SRV, TXT, A}));
    EXPECT_EQ(announcement.answers[0].name, "_omt._tcp.local.");
    EXPECT_EQ(announcement.answers[0].target, "STUDIO-PC (Didev)._omt._tcp.local.");
    EXPECT_EQ(announcement.answers[1].port, 6400);
    EXPECT_EQ(announcement.answers[1].target, "STUDIO-PC.local.");
    EXPECT_EQ(announcement.answers[3].data, (std::vector<std::uint8_t>{127, 0, 0, 1}));

    ASSERT_EQ(seen["answer"].size(), 1u) << "one answer to the one valid query";
    EXPECT_EQ(types(seen["answer"][0].answers), std::vector<std::uint16_t>{SRV});
    EXPECT_EQ(types(seen["answer"][0].additional), std::vector<std::uint16_t>{A});

    ASSERT_EQ(seen["goodbye"].size(), 1u);
    EXPECT_EQ(types(seen["goodbye"][0].answers), (std::vector<std::uint16_t>{PTR, SRV, TXT, A}));
    for (const auto& r : seen["goodbye"][0].answers) EXPECT_EQ(r.ttl, 0u) << r.name;
}

TEST(MdnsNamespace, ProbeRefusesWhereAnyInterfaceButLoopbackExists) {
    // The extra interface pair lives inside the namespace too, so even a probe that did
    // not refuse would reach nothing outside it.
    const std::string with_pair = std::string(NAMESPACE_SETUP) + " && ip link add pv0 type veth peer name pv1";
    if (test::run_command({"unshare", "-rn", "sh", "-c", with_pair}) != 0) {
        GTEST_SKIP() << "cannot create a network namespace with an interface pair (unshare -rn); skipped";
    }
    test::TempFolder temp;
    const std::string program = PRALUNE_TEST_PROGRAMS "/mdns_namespace_probe";
    const std::string script = with_pair + " && exec \"$0\" \"$1\"";
    EXPECT_EQ(test::run_command({"unshare", "-rn", "sh", "-c", script, program, (temp / "probe.txt").string()}), 7);
}

// Another machine on a network without a gateway: each veth pair leads to a namespace of
// its own where python3-zeroconf browses. Every peer must resolve the service with the
// address of the interface it is reached through, never loopback; with two pairs the second
// one appears only after the responder started, so it must be picked up on the way.
TEST(MdnsNamespace, ZeroconfPeersSeeTheAddressOfTheirOwnInterface) {
    const std::string veth_check =
        "ip link set lo up && unshare -n true && ip link add prl9a type veth peer name prl9b";
    if (test::run_command({"unshare", "-rn", "sh", "-c", veth_check}) != 0) {
        GTEST_SKIP() << "cannot create network namespaces with veth pairs (unshare -rn); skipped";
    }
    if (test::run_command({"/usr/bin/python3", "-c", "import zeroconf"}) != 0) {
        GTEST_SKIP() << "python3-zeroconf is not installed (scripts/setup.sh installs it); skipped";
    }
    for (const auto& [pairs, late] : {std::pair{1, 0}, std::pair{2, 1}}) {
        SCOPED_TRACE(std::to_string(pairs) + " pair(s)");
        test::TempFolder out;
        const int status = test::run_command(
            {"timeout", "120", "unshare", "-rn", "sh", PRALUNE_SOURCE_DIR "/tests/support/mdns_veth_network.sh", std::to_string(pairs),
             std::to_string(late), PRALUNE_TEST_PROGRAMS "/mdns_interface_probe",
             PRALUNE_SOURCE_DIR "/tests/support/mdns_browse.py", out.path().string()},
            /*show_output=*/true);
        ASSERT_EQ(status, 0);
        for (int i = 0; i < pairs; ++i) {
            std::ifstream in(out / ("peer" + std::to_string(i) + ".txt"));
            std::stringstream seen;
            seen << in.rdbuf();
            EXPECT_EQ(seen.str(), "STUDIO-PC (Didev)._omt._tcp.local.\t6400\tstudio-pc.local.\t10." + std::to_string(i) +
                                      ".0.1\n")
                << "peer " << i;
        }
    }
}

}  // namespace
}  // namespace pralune
