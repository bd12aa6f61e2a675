#pragma once
// The records and entry points of the NDI runtime that this program uses, declared here
// from the runtime's published calling convention (C, fields in the runtime's order).
#include <cstdint>

namespace pralune {

// Sender creation: source name, groups (null for the runtime's default groups) and
// whether the runtime paces video and audio itself.
struct NdiCreateRecord {
    const char* source_name = nullptr;
    const char* groups = nullptr;
    bool clock_video = false;
    bool clock_audio = false;
};

// Tally of one sender, filled by the runtime.
struct NdiTallyRecord {
    bool on_program = false;
    bool on_preview = false;
};

// "BGRX": bytes B, G, R, X.
inline constexpr std::uint32_t kNdiFourccBgrx = 0x58524742;
inline constexpr std::int32_t kNdiFormatProgressive = 1;
// Asks the runtime to stamp the frame itself.
inline constexpr std::int64_t kNdiTimestampUndefined = INT64_MAX;

// A version-2 video frame.
struct NdiVideoFrameRecord {
    std::int32_t width = 0;                 // horizontal resolution
    std::int32_t height = 0;                // vertical resolution
    std::uint32_t fourcc = kNdiFourccBgrx;  // pixel layout
    std::int32_t frame_rate_numerator = 0;
    std::int32_t frame_rate_denominator = 1;
    float picture_aspect_ratio = 0.0f;
    std::int32_t frame_format = kNdiFormatProgressive;
    std::int64_t timecode = 0;
    std::uint8_t* data = nullptr;
    std::int32_t line_stride = 0;  // bytes per row
    const char* metadata = nullptr;
    std::int64_t timestamp = kNdiTimestampUndefined;
};

using NdiSendInstance = void*;

// The runtime's entry points, looked up by name.
struct NdiRuntimeApi {
    bool (*is_supported_cpu)() = nullptr;                                          // NDIlib_is_supported_CPU
    bool (*initialize)() = nullptr;                                                // NDIlib_initialize
    NdiSendInstance (*send_create)(const NdiCreateRecord*) = nullptr;              // NDIlib_send_create
    bool (*send_get_tally)(NdiSendInstance, NdiTallyRecord*, std::uint32_t) = nullptr;  // NDIlib_send_get_tally
    void (*send_video_v2)(NdiSendInstance, const NdiVideoFrameRecord*) = nullptr;  // NDIlib_send_send_video_v2
    void (*send_destroy)(NdiSendInstance) = nullptr;                               // NDIlib_send_destroy
};

}  // namespace pralune
