/*
 * Checks how the announced names are derived and what reaches the announcer. Computer names come
 * from a fake environment and system name, so the real machine has no influence. omt_service_names
 * is tested on its own first; then omt_announce_service runs with a FakeAnnouncer, whose shared
 * log shows the record that was registered. The handle it returns keeps the announcer alive, which
 * the `alive` count makes visible.
 */
#include "omt_output/omt_announce.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/log.h"
#include "platform/mdns_records.h"

#include "fake_announcer.h"

namespace pralune {
namespace {

// Both callables capture their values by copy, so the result stays usable after the arguments are
// gone.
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
    // COMPUTERNAME wins over HOSTNAME, which wins over the system name; a blank or invalid UTF-8
    // value is passed over. The instance keeps the trimmed name as it is, while the host gets
    // ".local." only as far as it lacks it: "box.LOCAL" gains just the final dot.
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

// A DNS label holds 63 bytes: the sender name gives way, never in the middle of a character.
TEST(OmtAnnounce, LongInstanceNameIsCutToSixtyThreeBytes) {
    const std::string e_acute = "\xC3\xA9";
    std::string accents;
    for (int i = 0; i < 30; ++i) accents += e_acute;
    const std::string long_computer(62, 'c');
    // "STUDIO-PC (" and ")" take 12 bytes, leaving 51 for the sender. Two-byte characters fill
    // only 50 of them, giving 62 bytes in all. A computer name of 62 bytes leaves room for just
    // the space, so the bracket is dropped too.
    struct Case {
        std::string computer;
        std::string sender;
        std::string instance;
    } cases[] = {
        {"STUDIO-PC", std::string(51, 'a'), "STUDIO-PC (" + std::string(51, 'a') + ")"},  // exactly 63
        {"STUDIO-PC", std::string(52, 'a'), "STUDIO-PC (" + std::string(51, 'a') + ")"},
        {"STUDIO-PC", accents, "STUDIO-PC (" + accents.substr(0, 50) + ")"},  // 25 whole characters
        {long_computer, "Didev", long_computer.substr(0, 62) + " "},           // no room for the sender
    };
    for (const auto& c : cases) {
        const auto names = omt_service_names(c.computer, c.sender);
        EXPECT_EQ(names.instance_name, c.instance) << c.sender;
        EXPECT_LE(names.instance_name.size(), 63u);
        // The 3 is the space and the two brackets: 9 + 51 + 3 = 63 is not shortened, 9 + 52 + 3 =
        // 64 is.
        EXPECT_EQ(names.shortened, c.computer.size() + c.sender.size() + 3 > 63) << c.sender;
    }

    // The announcement goes out under the cut name, with one warning.
    auto log = std::make_shared<test::FakeAnnouncements>();
    OmtAnnounceSources s;
    s.announcer = test::fake_announcer_factory(log);
    s.computer_name = sources({{"COMPUTERNAME", "STUDIO-PC"}}, std::nullopt);
    std::vector<std::string> warnings;
    std::unique_ptr<platform::MdnsAnnouncer> handle;
    {
        platform::LogCapture captured;
        handle = omt_announce_service(accents, 6400, s);
        // The lines are copied out while the capture still exists; the handle is declared outside
        // the block so that it survives it.
        warnings = captured.lines();
    }
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(log->records.size(), 1u);
    EXPECT_EQ(log->records[0].instance_name, "STUDIO-PC (" + accents.substr(0, 50) + ")");
    // The shortened name must also pass the check made when a record is prepared for publishing.
    EXPECT_TRUE(platform::prepare_mdns_service(log->records[0]));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].starts_with("[warning] [pralune::omt] the announced name is limited to 63 bytes")) << warnings[0];
}

TEST(OmtAnnounce, RegistersTheRecordOrGivesNothing) {
    auto log = std::make_shared<test::FakeAnnouncements>();
    OmtAnnounceSources s;
    s.announcer = test::fake_announcer_factory(log);
    s.computer_name = sources({{"COMPUTERNAME", "STUDIO-PC"}}, std::nullopt);

    auto handle = omt_announce_service("Didev", 6400, s);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(log->records.size(), 1u);
    const auto& r = log->records[0];
    EXPECT_EQ(r.service_type, "_omt._tcp.local.");
    EXPECT_EQ(r.instance_name, "STUDIO-PC (Didev)");
    EXPECT_EQ(r.host_name, "STUDIO-PC.local.");
    EXPECT_TRUE(r.addresses.empty()) << "each interface is answered with its own address";
    EXPECT_EQ(r.port, 6400);
    EXPECT_TRUE(r.txt.empty());

    log->refuse = true;
    EXPECT_EQ(omt_announce_service("Didev", 6400, s), nullptr);
    // The one still alive belongs to `handle` from the first call; the refused call's announcer
    // was counted and then destroyed.
    EXPECT_EQ(log->alive, 1) << "a refused record drops its announcer";

    // A factory that gives no announcer at all must also end in a null handle.
    s.announcer = [] { return std::unique_ptr<platform::MdnsAnnouncer>(); };
    EXPECT_EQ(omt_announce_service("Didev", 6400, s), nullptr);
}

}  // namespace
}  // namespace pralune
