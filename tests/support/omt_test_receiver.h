#pragma once
// A receiver for OMT sender tests: connects to 127.0.0.1, sends subscription frames or
// any bytes, and reads the sender's packets back with a deadline.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace pralune::test {

// A receiver frame: header (version 1, `frame_type`, data length = text + NUL) and data.
std::vector<std::uint8_t> omt_text_frame(std::string_view text, std::uint8_t frame_type = 1);
inline constexpr std::string_view OMT_SUBSCRIBE_VIDEO = "<OMTSubscribe Video=\"true\" Audio=\"false\" />";
inline constexpr std::string_view OMT_UNSUBSCRIBE_VIDEO = "<OMTSubscribe Video=\"false\" />";

struct OmtReceivedPacket {
    std::vector<std::uint8_t> head;  // the 48 header bytes
    std::vector<std::uint8_t> payload;
    std::uint8_t version = 0;
    std::uint8_t frame_type = 0;
    std::uint64_t timestamp = 0;
    std::int32_t data_length = 0;
    std::uint32_t codec = 0, width = 0, height = 0, flags = 0;
    std::int32_t frame_rate_n = 0, frame_rate_d = 0, color_space = 0;
    float aspect_ratio = 0.0f;
    std::chrono::steady_clock::time_point head_at;  // when its first 16 bytes were in
};

// Decodes the 48 header bytes; the payload is left empty.
OmtReceivedPacket omt_decode_packet_head(std::span<const std::uint8_t> head);

class OmtTestReceiver {
public:
    // Connects to 127.0.0.1:`port`; a receive buffer size > 0 is set before connecting.
    static std::optional<OmtTestReceiver> connect(std::uint16_t port, int receive_buffer = 0);
    OmtTestReceiver(OmtTestReceiver&& other) noexcept;
    OmtTestReceiver& operator=(OmtTestReceiver&&) = delete;
    ~OmtTestReceiver();

    bool send(std::span<const std::uint8_t> bytes);
    bool subscribe() { return send(omt_text_frame(OMT_SUBSCRIBE_VIDEO)); }
    bool unsubscribe() { return send(omt_text_frame(OMT_UNSUBSCRIBE_VIDEO)); }

    // The next whole packet, or nothing when none arrives in time or the stream ends.
    std::optional<OmtReceivedPacket> read_packet(std::chrono::milliseconds timeout);
    // Drops everything that arrives within `quiet` of the previous bytes, for 10 s at most;
    // gives the count.
    std::size_t drain(std::chrono::milliseconds quiet);
    // True when the sender closed the connection within `timeout` (data before is skipped).
    bool closed_by_sender(std::chrono::milliseconds timeout);
    // Closes at once; with `reset` the peer gets a reset instead of an orderly end.
    void close(bool reset = false);

private:
    explicit OmtTestReceiver(int fd) : fd_(fd) {}
    enum class Received { Data, Timeout, Ended, Failed };
    // One read appended to `buffer_`, waiting until `deadline` at most.
    Received receive(std::chrono::steady_clock::time_point deadline);
    // Reads until `buffer_` holds `count` bytes; false on timeout or end of stream.
    bool fill(std::size_t count, std::chrono::steady_clock::time_point deadline);

    int fd_ = -1;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace pralune::test
