// What an OMT receiver sends a sender: frames in any split across reads, of which the
// sender applies the subscription messages and drops the rest.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "omt_output/omt_clients.h"
#include "omt_output/omt_wire.h"

namespace {

using pralune::fuzz::check;
using namespace pralune;

bool contains(const std::vector<std::uint8_t>& bytes, std::string_view text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

}  // namespace

// The input is a series of reads: a length byte, then that many bytes of stream.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Small caps, so that short inputs reach the oversized-frame paths.
    const OmtLimits limits{.max_client_buffer = 512};
    OmtClient client;
    std::vector<std::uint8_t> stream;
    std::span<const std::uint8_t> rest(data, size);
    while (!rest.empty()) {
        const std::size_t n = std::min<std::size_t>(rest[0], rest.size() - 1);
        const auto chunk = rest.subspan(1, n);
        rest = rest.subspan(1 + n);
        stream.insert(stream.end(), chunk.begin(), chunk.end());

        if (const auto header = OmtFrameHeader::read(chunk)) {
            std::uint8_t again[OMT_FRAME_HEADER_SIZE];
            header->write(again);
            check(std::equal(again, again + OMT_FRAME_HEADER_SIZE, chunk.begin()), "a frame header writes back the same");
        }

        client.buffer.insert(client.buffer.end(), chunk.begin(), chunk.end());
        if (omt_take_frames(client, limits) == OmtClientStatus::Closed) return 0;
        check(client.buffer.size() < std::max(limits.max_client_buffer, OMT_FRAME_HEADER_SIZE),
              "at most one part of a frame stays buffered, within the cap");
        check(client.skip_remaining == 0 || client.buffer.empty(), "a frame being skipped is not buffered");
        if (client.subscribed) {
            check(contains(stream, "<OMTSubscribe") && contains(stream, "Video=\"true\""),
                  "only a subscription message subscribes");
        }
    }
    return 0;
}
