#pragma once
// The OMT frame layout on the TCP stream: a 16-byte frame header in front of every frame
// in both directions and, for video, a 32-byte video header before the payload. All
// fields little-endian, no padding.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "omt_output/omt_types.h"

namespace pralune {

inline constexpr std::size_t OMT_FRAME_HEADER_SIZE = 16;
inline constexpr std::size_t OMT_VIDEO_HEADER_SIZE = 32;
inline constexpr std::uint8_t OMT_VERSION = 1;
inline constexpr std::uint8_t OMT_FRAME_TYPE_METADATA_BIT = 1;
inline constexpr std::uint8_t OMT_FRAME_TYPE_VIDEO = 2;
inline constexpr std::uint32_t OMT_CODEC_VMX1 = 0x31584D56;  // "VMX1"
// The largest payload whose data_length (32 + payload) still fits an i32.
inline constexpr std::uint64_t OMT_MAX_PAYLOAD = 0x7FFFFFFFull - OMT_VIDEO_HEADER_SIZE;

struct OmtFrameHeader {
    std::uint8_t version = OMT_VERSION;
    std::uint8_t frame_type = 0;
    std::uint64_t timestamp = 0;  // 100 ns units
    std::uint16_t metadata_length = 0;
    std::int32_t data_length = 0;  // bytes after this header

    // Reads the first 16 bytes; nothing when fewer are there.
    static std::optional<OmtFrameHeader> read(std::span<const std::uint8_t> bytes);
    void write(std::uint8_t* at) const;  // 16 bytes
};

struct OmtVideoHeader {
    std::uint32_t codec = OMT_CODEC_VMX1;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t frame_rate_n = 0;
    std::int32_t frame_rate_d = 1;
    float aspect_ratio = 0.0f;
    std::uint32_t flags = 0;
    std::int32_t color_space = 0;

    void write(std::uint8_t* at) const;  // 32 bytes
};

// 601 below 720 lines, else 709; the encoder and the video header agree on it.
std::int32_t omt_color_space(std::uint32_t height);

inline constexpr std::size_t OMT_PACKET_HEAD_SIZE = OMT_FRAME_HEADER_SIZE + OMT_VIDEO_HEADER_SIZE;

// Writes the 48 bytes in front of a payload of `payload_length` bytes, so that a packet
// can be made in place around a payload already in its buffer.
void omt_write_video_head(std::uint8_t* at, const OmtSenderConfig& config, std::uint64_t timestamp,
                          std::size_t payload_length);

// One video packet (48 + payload bytes) for the normalised `config`. The payload must not
// exceed OMT_MAX_PAYLOAD; the feed size check of the worker keeps it below.
std::vector<std::uint8_t> omt_pack_video_frame(const OmtSenderConfig& config, std::uint64_t timestamp,
                                               std::span<const std::uint8_t> payload);

}  // namespace pralune
