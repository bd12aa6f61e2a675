// The update feed body: the strict record reader, the version reader and the whole check.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_check.h"
#include "platform/version.h"
#include "update/feed_check.h"
#include "update/release_reader.h"
#include "update/release_version.h"

namespace {

using pralune::fuzz::check;
using namespace pralune::update;
using json = nlohmann::json;

// The same record as the full parser sees it, in either form the reader accepts.
Release through_the_full_parser(std::string_view body) {
    const json doc = json::parse(body.begin(), body.end());
    Release release;
    // An object is read by key and an array by position, so the indexes below must follow the
    // reader's field order, from schema at 0 to notes at 5.
    auto field = [&](const char* name, std::size_t index) -> const json& {
        return doc.is_object() ? doc.at(name) : doc.at(index);
    };
    check(field("schema", 0).is_number_unsigned(), "schema is an unsigned integer");
    release.schema = field("schema", 0).get<std::uint32_t>();
    // The 32-bit read cuts silently: 4294967297 would become 1. Comparing against the 64-bit value
    // exposes that.
    check(field("schema", 0).get<std::uint64_t>() == release.schema, "schema fits 32 bits");
    release.product = field("product", 1).get<std::string>();
    release.channel = field("channel", 2).get<std::string>();
    release.platform = field("platform", 3).get<std::string>();
    release.version = field("version", 4).get<std::string>();
    release.notes = field("notes", 5).get<std::vector<std::string>>();
    return release;
}

// Text that does not parse is skipped. Otherwise its numbers are written in one fixed form and
// must read back equal, whatever the spelling was.
void check_version_text(std::string_view text) {
    const auto version = parse_release_version(text);
    if (!version) return;
    // Four 10-digit numbers need 52 characters and a terminator, so 96 bytes cannot truncate the
    // text.
    char canonical[96];
    std::snprintf(canonical, sizeof canonical, "v%u.%u.%u (build %u)", version->major, version->minor,
                  version->patch, version->build);
    check(parse_release_version(canonical) == version, "a version read gives the same numbers once written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    if (const auto release = read_release(body)) {
        // Has to come before the full parse, which throws on text that is not JSON instead of
        // failing a check.
        check(json::accept(body.begin(), body.end()), "an accepted record is JSON");
        check(through_the_full_parser(body) == *release, "the full parser reads the same values");
        check_version_text(release->version);
    }
    // The raw input is tried as a version too, so the version reader also meets bytes that the
    // record reader would have turned away.
    check_version_text(body);
    const UpdateStatus status = parse_update_feed(body, pralune::version_text());
    if (const Release* newer = status.newer_release()) {
        check(read_release(body).has_value(), "a newer release comes from a record that reads");
        // An empty optional sorts below any value, so a newer version that does not parse fails
        // here as well.
        check(parse_release_version(newer->version) > parse_release_version(pralune::version_text()),
              "a newer release is newer");
    }
    return 0;
}
