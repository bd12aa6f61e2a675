#include "omt_output/omt_announce.h"

#include <gtest/gtest.h>

#include <map>

#include "fake_announcer.h"

namespace pralune {
namespace {

platform::ComputerNameSources sources(std::map<std::string, std::string> env, std::optional<std::string> system) {
    return {
        [env](const char* name) -> std::optional<std::string> {
            const auto it = env.find(name);
            if (it == env.end()) return std::nullopt;
            return it->second;
        },
        [system] { return system; },
    };
}

TEST(OmtAnnounce, InstanceAndHostNamesFollowTheComputerName) {
    struct Case {
        std::map<std::string, std::string> env;
        std::optional<std::string> system;
        const char* instance;
        const char* host;
    } cases[] = {
        {{{"COMPUTERNAME", " studio-pc "}, {"HOSTNAME", "other"}}, "sys", "studio-pc (Didev)", "studio-pc.local."},
        {{{"HOSTNAME", "box.LOCAL"}}, "sys", "box.LOCAL (Didev)", "box.LOCAL."},
        {{{"HOSTNAME", "box.local."}}, "sys", "box.local. (Didev)", "box.local."},
        {{}, std::nullopt, "HOST (Didev)", "HOST.local."},
        // The system's host name comes before the fixed fallback.
        {{}, "buildbox", "buildbox (Didev)", "buildbox.local."},
        {{}, "  ", "HOST (Didev)", "HOST.local."},
        {{{"COMPUTERNAME", "bad\xff"}, {"HOSTNAME", "Box.Local."}}, "sys", "Box.Local. (Didev)", "Box.Local."},
        {{{"COMPUTERNAME", "STUDIO-PC"}}, std::nullopt, "STUDIO-PC (Didev)", "STUDIO-PC.local."},
    };
    for (const auto& c : cases) {
        const auto names = omt_service_names(platform::computer_name(sources(c.env, c.system)), "Didev");
        EXPECT_EQ(names.instance_name, c.instance);
        EXPECT_EQ(names.host_name, c.host);
    }
}

TEST(OmtAnnounce, LocalAddressFallsBackToLoopback) {
    using A = platform::Ipv4Address;
    EXPECT_EQ(omt_local_address(A{10, 1, 2, 3}), (A{10, 1, 2, 3}));
    EXPECT_EQ(omt_local_address(A{0, 0, 0, 0}), (A{127, 0, 0, 1})) << "no route";
    EXPECT_EQ(omt_local_address(std::nullopt), (A{127, 0, 0, 1})) << "no socket";
    EXPECT_EQ(platform::local_ipv4_toward({{127, 0, 0, 1}, 80}), (A{127, 0, 0, 1}));
}

TEST(OmtAnnounce, RegistersTheRecordOrGivesNothing) {
    auto log = std::make_shared<test::FakeAnnouncements>();
    OmtAnnounceSources s;
    s.announcer = test::fake_announcer_factory(log);
    s.computer_name = sources({{"COMPUTERNAME", "STUDIO-PC"}}, std::nullopt);
    s.route_address = [] { return platform::Ipv4Address{192, 168, 0, 7}; };

    auto handle = omt_announce_service("Didev", 6400, s);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(log->records.size(), 1u);
    const auto& r = log->records[0];
    EXPECT_EQ(r.service_type, "_omt._tcp.local.");
    EXPECT_EQ(r.instance_name, "STUDIO-PC (Didev)");
    EXPECT_EQ(r.host_name, "STUDIO-PC.local.");
    EXPECT_EQ(r.addresses, (std::vector<platform::Ipv4Address>{{192, 168, 0, 7}}));
    EXPECT_EQ(r.port, 6400);
    EXPECT_TRUE(r.txt.empty());

    log->refuse = true;
    EXPECT_EQ(omt_announce_service("Didev", 6400, s), nullptr);
    EXPECT_EQ(log->alive, 1) << "a refused record drops its announcer";

    s.announcer = [] { return std::unique_ptr<platform::MdnsAnnouncer>(); };
    EXPECT_EQ(omt_announce_service("Didev", 6400, s), nullptr);
}

}  // namespace
}  // namespace pralune
