/*
 * Runs a feed body through checks that each end in their own failure text, and compares versions
 * only once all have passed. The order decides which failure is reported when several apply.
 */
#include "update/feed_check.h"

#include "update/release_reader.h"
#include "update/release_version.h"

namespace pralune::update {
namespace {

// What a feed must name to be meant for this program, exactly as the maker publishes it.
constexpr std::uint32_t FEED_SCHEMA = 1;
constexpr std::string_view FEED_PRODUCT = "brisquel";
constexpr std::string_view FEED_CHANNEL = "stable";
constexpr std::string_view FEED_PLATFORM = "linux-x64";

}  // namespace

UpdateStatus parse_update_feed(std::string_view body, std::string_view local_version) {
    // The size is tested before parsing, so the reader never works on a larger body; exactly
    // 262144 bytes still passes.
    if (body.size() > MAX_FEED_BYTES) return UpdateStatus::failed(TEXT_TOO_LARGE);
    auto release = read_release(body);
    if (!release) return UpdateStatus::failed(TEXT_INVALID_FEED);
    if (release->schema != FEED_SCHEMA || release->product != FEED_PRODUCT || release->channel != FEED_CHANNEL ||
        release->platform != FEED_PLATFORM) {
        return UpdateStatus::failed(TEXT_INCOMPATIBLE);
    }
    const auto published = parse_release_version(release->version);
    if (!published) return UpdateStatus::failed(TEXT_BAD_PUBLISHED_VERSION);
    const auto local = parse_release_version(local_version);
    if (!local) return UpdateStatus::failed(TEXT_BAD_LOCAL_VERSION);
    // Only a strictly greater version counts as newer; an equal or older one ends as up to date.
    // The comparison is done before the record is moved out.
    if (*published > *local) return UpdateStatus::newer(std::move(*release));
    return UpdateStatus::up_to_date();
}

}  // namespace pralune::update
