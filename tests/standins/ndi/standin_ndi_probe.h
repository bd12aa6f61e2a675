#pragma once
// The stand-in NDI runtime's test-only entry points: what it was given, and tally to report.
// Failures are asked for through the environment, read at each call:
//   PRALUNE_STANDIN_NDI_FAIL=cpu|initialize|create   that step answers false / null
#include <cstddef>
#include <cstdint>

extern "C" {

struct StandinNdiCounts {
    std::uint64_t cpu_checks;
    std::uint64_t initializations;
    std::uint64_t creates;        // successful creations
    std::uint64_t destroys;
    std::uint64_t frames;         // video frames received
    std::uint64_t tally_polls;
    std::uint32_t last_tally_timeout_ms;
    bool tally_record_came_cleared;  // every tally record handed in was false/false
    std::uint64_t held_creates;      // sender creations waiting now for the hold to be lifted
};

// The creation record's fields as received.
struct StandinNdiCreate {
    char name[256];
    bool groups_null;
    bool clock_video;
    bool clock_audio;
};

// A video frame record's fields as received (the data pointer only as "was it null").
struct StandinNdiFrame {
    std::int32_t width;
    std::int32_t height;
    std::uint32_t fourcc;
    std::int32_t rate_numerator;
    std::int32_t rate_denominator;
    float aspect;
    std::int32_t frame_format;
    std::int64_t timecode;
    bool data_null;
    std::int32_t line_stride;
    bool metadata_null;
    std::int64_t timestamp;
    std::int64_t received_ns;  // steady clock
    std::int32_t sender;        // the sender's creation number, counted from 1 since the last reset
    std::uint32_t centre_pixel; // the 4 bytes of the picture's centre pixel, as a little-endian value
};

typedef void (*StandinNdiResetFn)();
typedef void (*StandinNdiCountsFn)(StandinNdiCounts* out);
typedef bool (*StandinNdiLastCreateFn)(StandinNdiCreate* out);
// Copies the newest frame's fields and up to `capacity` of its pixel bytes (height rows of
// line_stride bytes); gives the byte count copied, 0 when no frame came yet (fields untouched).
typedef std::size_t (*StandinNdiLastFrameFn)(StandinNdiFrame* fields, std::uint8_t* pixels, std::size_t capacity);
// Copies the fields of up to `capacity` of the newest frames, oldest first; gives the count.
typedef std::size_t (*StandinNdiRecentFramesFn)(StandinNdiFrame* out, std::size_t capacity);
// The next tally poll reports this tally as changed.
typedef void (*StandinNdiSetTallyFn)(bool on_program, bool on_preview);
// While held, sender creation waits; lifting the hold lets every waiting one go on. Reset
// lifts it too.
typedef void (*StandinNdiHoldCreationFn)(bool hold);
}
