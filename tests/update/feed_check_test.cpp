/*
 * Checks how a feed's bytes and a local version text become an update status, and which version
 * texts are well formed. Most feed cases start from one matching feed, change a single thing
 * through the small text builders, and compare the status, flattened to text by describe, with the
 * expected words. A separate test compares a newer release member by member, since describe shows
 * only its version. The version parser is then tested directly with a table of accepted and
 * refused texts.
 */
#include "update/feed_check.h"

#include <gtest/gtest.h>

#include "update/release_version.h"
#include "update_fixtures.h"

namespace pralune::update {
namespace {

using fixtures::describe;
using fixtures::LOCAL;

// The quotes are part of the value: this is a JSON token, ready to be spliced into an object or an
// array.
const std::string NEWER = "\"v3.2.1 (build 1240)\"";

// The six members of a matching feed, with `key`'s value replaced (removed when empty).
std::string feed(const std::string& key = "", const std::string& value = "") {
    // Values are raw JSON, not C++ strings, so a case can put in a wrong type or even further
    // members: feed("schema", "1,\"schema\":1") begins with {"schema":1,"schema":1, and so tests a
    // duplicate. A key that matches none of the six, such as the default empty one, leaves the
    // feed unchanged.
    const std::pair<std::string, std::string> members[] = {
        {"schema", "1"},         {"product", "\"brisquel\""}, {"channel", "\"stable\""},
        {"platform", "\"linux-x64\""}, {"version", NEWER}, {"notes", "[\"Correções.\"]"}};
    std::string out = "{";
    for (const auto& [k, v] : members) {
        const std::string& shown = k == key ? value : v;
        if (k == key && value.empty()) continue;
        // Anything beyond the opening brace means a member is already there. Testing the length
        // rather than the index keeps the text valid when the first member is left out:
        // feed("schema", "") starts with {"product": and no stray comma.
        if (out.size() > 1) out += ",";
        out += "\"" + k + "\":" + shown;
    }
    return out + "}";
}

// `body` with one more member text before its closing brace.
std::string with_member(std::string body, const std::string& member) {
    // Needs a body whose last byte is the closing brace and which already has a member; after
    // trailing white space or in an empty object the comma would land in the wrong place.
    body.insert(body.size() - 1, "," + member);
    return body;
}

// Trailing spaces are legal JSON white space, so padding changes the size and nothing else. The
// size must not be below the body's length, or resize would cut the feed short.
std::string padded(std::string body, std::size_t size) {
    body.resize(size, ' ');
    return body;
}

// The body is parsed against the local version text; expected is what describe makes of the
// status, be it "up to date", "newer" with a version, or a failure text.
struct FeedCase {
    const char* name;
    std::string body;
    std::string local;
    std::string expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FeedCase& c, std::ostream* os) { *os << c.name; }

class FeedCheck : public ::testing::TestWithParam<FeedCase> {};

TEST_P(FeedCheck, GivesExpectedStatus) {
    const FeedCase& c = GetParam();
    EXPECT_EQ(describe(parse_update_feed(c.body, c.local)), c.expected);
}

const std::string NEWER_SEEN = "newer v3.2.1 (build 1240)";
const std::string INVALID(TEXT_INVALID_FEED);
const std::string INCOMPATIBLE(TEXT_INCOMPATIBLE);
// 200,000 bytes of balanced brackets. Together with the feed around it this must stay within
// MAX_FEED_BYTES, or the case would end in the size error and say nothing about nesting.
const std::string deep_value = std::string(100000, '[') + std::string(100000, ']');

INSTANTIATE_TEST_SUITE_P(
    Cases, FeedCheck,
    ::testing::Values(
        FeedCase{"object", feed(), LOCAL, NEWER_SEEN},
        FeedCase{"exactly_the_limit", padded(feed(), MAX_FEED_BYTES), LOCAL, NEWER_SEEN},
        FeedCase{"one_byte_over_the_limit", padded(feed(), MAX_FEED_BYTES + 1), LOCAL, std::string(TEXT_TOO_LARGE)},
        FeedCase{"empty", "", LOCAL, INVALID},
        FeedCase{"byte_order_mark", "\xEF\xBB\xBF" + feed(), LOCAL, INVALID},
        FeedCase{"white_space_around", " \t\r\n" + feed() + "\r\n ", LOCAL, NEWER_SEEN},
        FeedCase{"text_after_record", feed() + " x", LOCAL, INVALID},
        FeedCase{"second_record", feed() + feed(), LOCAL, INVALID},
        // The library's lexer takes a NUL byte for the end of its input.
        FeedCase{"nul_then_junk", feed() + std::string("\0<html>junk", 11), LOCAL, INVALID},
        FeedCase{"nul_in_white_space", feed() + std::string(" \0 ", 3), LOCAL, INVALID},
        FeedCase{"neither_object_nor_array", NEWER, LOCAL, INVALID},
        FeedCase{"reordered_with_extra_members",
                 R"j({"notes":[],"extra":{"a":[1,{"b":null}],"c":true},"version":"v3.2.1 (build 1240)",)j"
                 R"j("platform":"linux-x64","extra":-1.5e3,"channel":"stable","Schema":"x","product":"brisquel",)j"
                 R"j("schema":1})j",
                 LOCAL, NEWER_SEEN},
        FeedCase{"member_named_with_escape", with_member(feed("schema", ""), R"j("\u0073chema":1)j"), LOCAL, NEWER_SEEN},
        // An unknown member nested 100000 deep is skipped without recursion.
        FeedCase{"deeply_nested_unknown_member", with_member(feed(), "\"deep\":" + deep_value), LOCAL, NEWER_SEEN},
        FeedCase{"open_brackets_to_the_limit", std::string(MAX_FEED_BYTES, '['), LOCAL, INVALID},
        FeedCase{"unclosed_unknown_member", with_member(feed(), "\"x\":" + std::string(250000, '[')), LOCAL, INVALID},
        FeedCase{"duplicate_member_same_value", feed("schema", "1,\"schema\":1"), LOCAL, INVALID},
        FeedCase{"missing_member", feed("platform", ""), LOCAL, INVALID},
        FeedCase{"member_name_differs_in_case", with_member(feed("notes", ""), "\"Notes\":[]"), LOCAL, INVALID},
        FeedCase{"array_of_six", "[1,\"brisquel\",\"stable\",\"linux-x64\"," + NEWER + ",[\"a\",\"b\"]]", LOCAL, NEWER_SEEN},
        FeedCase{"array_of_five", "[1,\"brisquel\",\"stable\",\"linux-x64\"," + NEWER + "]", LOCAL, INVALID},
        FeedCase{"array_of_seven", "[1,\"brisquel\",\"stable\",\"linux-x64\"," + NEWER + ",[],0]", LOCAL, INVALID},
        FeedCase{"array_in_other_order", "[\"brisquel\",1,\"stable\",\"linux-x64\"," + NEWER + ",[]]", LOCAL, INVALID},
        FeedCase{"schema_as_string", feed("schema", "\"1\""), LOCAL, INVALID},
        FeedCase{"schema_fraction", feed("schema", "1.0"), LOCAL, INVALID},
        FeedCase{"schema_exponent", feed("schema", "1e0"), LOCAL, INVALID},
        FeedCase{"schema_negative", feed("schema", "-1"), LOCAL, INVALID},
        FeedCase{"schema_negative_zero", feed("schema", "-0"), LOCAL, INVALID},
        FeedCase{"schema_above_32_bits", feed("schema", "4294967296"), LOCAL, INVALID},
        FeedCase{"schema_largest", feed("schema", "4294967295"), LOCAL, INCOMPATIBLE},
        FeedCase{"schema_2", feed("schema", "2"), LOCAL, INCOMPATIBLE},
        FeedCase{"channel_capital_s", feed("channel", "\"Stable\""), LOCAL, INCOMPATIBLE},
        FeedCase{"other_product", feed("product", "\"brisquel \""), LOCAL, INCOMPATIBLE},
        FeedCase{"other_platform", feed("platform", "\"windows-x64\""), LOCAL, INCOMPATIBLE},
        FeedCase{"notes_as_string", feed("notes", "\"a\""), LOCAL, INVALID},
        FeedCase{"notes_null", feed("notes", "null"), LOCAL, INVALID},
        FeedCase{"notes_with_number", feed("notes", "[\"a\",1]"), LOCAL, INVALID},
        FeedCase{"version_as_number", feed("version", "3"), LOCAL, INVALID},
        FeedCase{"invalid_utf8", feed("notes", "[\"\xFF\"]"), LOCAL, INVALID},
        FeedCase{"one_build_newer", feed("version", "\"v3.2.0 (build 1237)\""), LOCAL, "newer v3.2.0 (build 1237)"},
        FeedCase{"numbers_not_text", feed("version", "\"v3.10.0 (build 1)\""), "v3.9.9 (build 999)", "newer v3.10.0 (build 1)"},
        FeedCase{"equal", feed("version", "\"v3.2.0 (build 1236)\""), LOCAL, "up to date"},
        FeedCase{"older", feed("version", "\"v3.1.9 (build 9999)\""), LOCAL, "up to date"},
        FeedCase{"published_malformed", feed("version", "\"V3.2.1 (build 1)\""), LOCAL, std::string(TEXT_BAD_PUBLISHED_VERSION)},
        FeedCase{"local_malformed", feed(), "3.2.0 (build 1236)", std::string(TEXT_BAD_LOCAL_VERSION)},
        FeedCase{"both_malformed", feed("version", "\"v3.2\""), "v3.2", std::string(TEXT_BAD_PUBLISHED_VERSION)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FeedCheck, NewerReleaseCarriesTheWholeRecord) {
    // In a raw literal the backslash sequences reach the parser untouched, so decoding them is the
    // parser's work and not the compiler's.
    const std::string body =
        R"j({"schema":1,"product":"brisquel","channel":"stable","platform":"linux-x64",)j"
        R"j("version":"v3.2.1 (build 1240)","notes":["Linha \"um\"","\u00c9 dois \ud83d\ude00"]})j";
    const UpdateStatus status = parse_update_feed(body, LOCAL);
    const Release expected{1, "brisquel", "stable", "linux-x64", "v3.2.1 (build 1240)",
                           {"Linha \"um\"", "\xC3\x89 dois \xF0\x9F\x98\x80"}};
    // An assertion rather than an expectation, because the next line dereferences the pointer.
    ASSERT_NE(status.newer_release(), nullptr) << describe(status);
    EXPECT_EQ(*status.newer_release(), expected);
}

// An empty optional means that the text has to be refused.
struct VersionCase {
    std::string text;
    std::optional<ReleaseVersion> expected;
};

TEST(ReleaseVersion, ParsesOnlyWellFormedTexts) {
    // White space around the text is dropped, including the non-ASCII U+00A0 and U+2003, and a
    // number may have a plus sign or leading zeros. Inside the text nothing is loose: the v is
    // lower case, the space before the bracket is required, there are exactly three numbers and a
    // build, and a lone plus is no number. Each number has to fit 32 bits, so 4294967295 passes
    // and 4294967296 is refused rather than wrapped to 0.
    const VersionCase cases[] = {
        {"v3.2.0 (build 1236)", ReleaseVersion{3, 2, 0, 1236}},
        {" \n v10.0.1 (build 7)\r\n\t", ReleaseVersion{10, 0, 1, 7}},
        {"\u00a0v10.0.1 (build 7)\u2003", ReleaseVersion{10, 0, 1, 7}},
        {"v+1.2.3 (build +4)", ReleaseVersion{1, 2, 3, 4}},
        {"v007.0.0 (build 0009)", ReleaseVersion{7, 0, 0, 9}},
        {"v4294967295.0.0 (build 4294967295)", ReleaseVersion{4294967295u, 0, 0, 4294967295u}},
        {"3.2.0 (build 1236)", std::nullopt},
        {"V3.2.0 (build 1236)", std::nullopt},
        {"", std::nullopt},
        {"v3.2 (build 1)", std::nullopt},
        {"v3.2.0.1 (build 1)", std::nullopt},
        {"v3..0 (build 1)", std::nullopt},
        {"v3.2.0 (build )", std::nullopt},
        {"v3.2.0 (build 12", std::nullopt},
        {"v3.2.0 (build 12) x", std::nullopt},
        {"v3.2.0 (build 4294967296)", std::nullopt},
        {"v3.2.0 (build -1)", std::nullopt},
        {"v3.2.+ (build 1)", std::nullopt},
        {"v3.2.0x (build 1)", std::nullopt},
        {"v3.2.0(build 1)", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_release_version(c.text), c.expected) << "\"" << c.text << "\"";
    }
}

}  // namespace
}  // namespace pralune::update
