/*
 * Turns frame headers into little-endian bytes and back, whatever the byte order of the machine.
 * put_le and get_le move one field at a time to or from fixed offsets, so struct padding does not
 * reach the wire. For video, omt_write_video_head fills both headers in front of the payload, and
 * omt_pack_video_frame uses it to build a whole packet around a copied payload. The writers check
 * no bounds: the caller provides the room.
 */
#include "omt_output/omt_wire.h"

#include <bit>
#include <cstring>

namespace pralune {
namespace {

template <class T>
void put_le(std::uint8_t* at, T value) {
    using U = std::make_unsigned_t<std::conditional_t<std::is_floating_point_v<T>, std::int32_t, T>>;
    U bits;
    if constexpr (std::is_floating_point_v<T>) {
        // The float goes out as its bit pattern; a plain cast would cut 1.78 down to 1.
        bits = std::bit_cast<std::uint32_t>(value);
    } else {
        bits = static_cast<U>(value);
    }
    for (std::size_t i = 0; i < sizeof(U); ++i) at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

template <class T>
T get_le(const std::uint8_t* at) {
    using U = std::make_unsigned_t<T>;
    U bits = 0;
    // Each byte is widened before the shift: as a promoted int it could not be shifted by the 32
    // to 56 bits that a 64-bit field needs.
    for (std::size_t i = 0; i < sizeof(U); ++i) bits |= static_cast<U>(static_cast<U>(at[i]) << (8 * i));
    return static_cast<T>(bits);
}

}  // namespace

std::optional<OmtFrameHeader> OmtFrameHeader::read(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < OMT_FRAME_HEADER_SIZE) return std::nullopt;
    OmtFrameHeader h;
    h.version = bytes[0];
    h.frame_type = bytes[1];
    h.timestamp = get_le<std::uint64_t>(bytes.data() + 2);
    h.metadata_length = get_le<std::uint16_t>(bytes.data() + 10);
    // Signed, so a received length can come out negative; it is passed on as read.
    h.data_length = get_le<std::int32_t>(bytes.data() + 12);
    return h;
}

void OmtFrameHeader::write(std::uint8_t* at) const {
    at[0] = version;
    at[1] = frame_type;
    put_le(at + 2, timestamp);
    put_le(at + 10, metadata_length);
    put_le(at + 12, data_length);
}

void OmtVideoHeader::write(std::uint8_t* at) const {
    put_le(at, codec);
    put_le(at + 4, width);
    put_le(at + 8, height);
    put_le(at + 12, frame_rate_n);
    put_le(at + 16, frame_rate_d);
    put_le(at + 20, aspect_ratio);
    put_le(at + 24, flags);
    put_le(at + 28, color_space);
}

std::int32_t omt_color_space(std::uint32_t height) { return height < 720 ? 601 : 709; }

void omt_write_video_head(std::uint8_t* at, const OmtSenderConfig& config, std::uint64_t timestamp,
                          std::size_t payload_length) {
    OmtFrameHeader frame;
    frame.frame_type = OMT_FRAME_TYPE_VIDEO;
    frame.timestamp = timestamp;
    // Counts the video header too: a payload of 1000 bytes gives 1032.
    frame.data_length = static_cast<std::int32_t>(OMT_VIDEO_HEADER_SIZE + payload_length);
    frame.write(at);
    OmtVideoHeader video;
    video.width = config.width;
    video.height = config.height;
    video.frame_rate_n = static_cast<std::int32_t>(config.fps);
    video.aspect_ratio = static_cast<float>(config.width) / static_cast<float>(config.height);
    video.color_space = omt_color_space(config.height);
    video.write(at + OMT_FRAME_HEADER_SIZE);
}

std::vector<std::uint8_t> omt_pack_video_frame(const OmtSenderConfig& config, std::uint64_t timestamp,
                                               std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> packet(OMT_PACKET_HEAD_SIZE + payload.size());
    omt_write_video_head(packet.data(), config, timestamp, payload.size());
    // An empty span may hold a null pointer, which memcpy does not accept even for zero bytes.
    if (!payload.empty()) std::memcpy(packet.data() + OMT_PACKET_HEAD_SIZE, payload.data(), payload.size());
    return packet;
}

}  // namespace pralune
