/*
 * Runs platform::open_in_browser with a fake opener on PATH and compares the addresses it accepts
 * with what the opener recorded. Refusals must come back as errors without a launch, and a PATH
 * with no opener must fail too.
 */
#include <gtest/gtest.h>

#include "platform/browser_link.h"
#include "support/fake_opener.h"
#include "support/scoped_env.h"

namespace pralune::test {
namespace {

TEST(BrowserLink, OnlySecureAddressesReachTheOpener) {
    FakeOpener opener;
    ScopedEnv path("PATH", opener.path_value().c_str());
    ScopedEnv record("FAKE_XDG_OPEN_ARGS", opener.record().c_str());
    // The scheme has to be lower-case https at the very start, with something after it; a space or
    // line feed further on also refuses the address.
    const struct {
        const char* address;
        bool opened;
    } cases[] = {
        {"https://www.ostrevo.com/#downloads", true},
        {"http://www.ostrevo.com", false},
        {"HTTPS://www.ostrevo.com", false},
        {"https://", false},
        {"", false},
        {"javascript:alert(1)", false},
        {"--help https://x", false},
        {"https://a b", false},
        {"https://a\nb", false},
        {"file:///etc/passwd", false},
    };
    for (const auto& c : cases) {
        auto opened = platform::open_in_browser(c.address);
        EXPECT_EQ(opened.has_value(), c.opened) << c.address;
        if (!c.opened) {
            ASSERT_FALSE(opened.has_value());
            EXPECT_NE(opened.error().find("not a secure web address"), std::string::npos) << opened.error();
        }
    }
    // The opener got the one secure address as its only argument, and nothing else came.
    EXPECT_EQ(opener.wait_for_lines(1), "https://www.ostrevo.com/#downloads\n");
    // The opener runs on its own time, so a wrongly launched one gets a moment to write before the
    // record is read again.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(opener.recorded(), "https://www.ostrevo.com/#downloads\n");
}

TEST(BrowserLink, MissingOpenerIsAFailure) {
    ScratchDir empty;
    // The address passes the check, so the error comes from the search for xdg-open.
    ScopedEnv path("PATH", empty.path().c_str());
    auto opened = platform::open_in_browser("https://ndi.video");
    ASSERT_FALSE(opened.has_value());
    EXPECT_NE(opened.error().find("xdg-open"), std::string::npos) << opened.error();
}

}  // namespace
}  // namespace pralune::test
