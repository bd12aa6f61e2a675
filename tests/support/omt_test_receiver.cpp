/*
 * Plays the receiving end of a video stream over TCP: small framed texts go out, and the bytes
 * that come in are cut into packets. Everything read from the socket passes through receive(),
 * which appends to buffer_; fill() repeats it until enough bytes are there, and read_packet()
 * takes one packet off the front and leaves the rest for the next call. drain() and
 * closed_by_sender() empty the same buffer, so packets waiting in it are lost to a later
 * read_packet().
 */
#include "omt_test_receiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

namespace pralune::test {
namespace {

// Reads a little-endian T at offset `at`, whatever the byte order of the host. The caller makes
// sure that `b` reaches to at + sizeof(T).
template <class T>
T le(std::span<const std::uint8_t> b, std::size_t at) {
    std::make_unsigned_t<T> v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<std::make_unsigned_t<T>>(std::make_unsigned_t<T>(b[at + i]) << (8 * i));
    return static_cast<T>(v);
}

}  // namespace

std::vector<std::uint8_t> omt_text_frame(std::string_view text, std::uint8_t frame_type) {
    // The NUL counts: the text "ab" gives length 3 and a frame of 19 bytes.
    const auto length = static_cast<std::uint32_t>(text.size() + 1);
    std::vector<std::uint8_t> out(16 + text.size() + 1, 0);  // the text ends in a NUL
    out[0] = 1;
    out[1] = frame_type;
    for (int i = 0; i < 4; ++i) out[12 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    if (!text.empty()) std::memcpy(out.data() + 16, text.data(), text.size());
    return out;
}

// Needs 48 bytes at least and ignores more, so read_packet() can pass its whole buffer.
OmtReceivedPacket omt_decode_packet_head(std::span<const std::uint8_t> h) {
    OmtReceivedPacket p;
    p.head.assign(h.begin(), h.begin() + 48);
    p.version = h[0];
    p.frame_type = h[1];
    p.timestamp = le<std::uint64_t>(h, 2);
    p.data_length = le<std::int32_t>(h, 12);
    p.codec = le<std::uint32_t>(h, 16);
    p.width = le<std::uint32_t>(h, 20);
    p.height = le<std::uint32_t>(h, 24);
    p.frame_rate_n = le<std::int32_t>(h, 28);
    p.frame_rate_d = le<std::int32_t>(h, 32);
    p.aspect_ratio = std::bit_cast<float>(le<std::uint32_t>(h, 36));
    p.flags = le<std::uint32_t>(h, 40);
    p.color_space = le<std::int32_t>(h, 44);
    return p;
}

std::optional<OmtTestReceiver> OmtTestReceiver::connect(std::uint16_t port, int receive_buffer) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    // The receiver owns the descriptor from here on, so the failure return below closes it too.
    OmtTestReceiver receiver(fd);
    if (receive_buffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) < 0) return std::nullopt;
    return receiver;
}

// The source is left with -1, which makes its destructor's close() do nothing.
OmtTestReceiver::OmtTestReceiver(OmtTestReceiver&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), buffer_(std::move(other.buffer_)) {}

OmtTestReceiver::~OmtTestReceiver() { close(); }

void OmtTestReceiver::close(bool reset) {
    if (fd_ < 0) return;
    if (reset) {
        // Lingering for 0 seconds makes close drop unsent data and send a reset.
        const linger l{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    ::close(fd_);
    fd_ = -1;
}

bool OmtTestReceiver::send(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a vanished peer into an error return; SIGPIPE would end the test
        // program.
        const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

OmtTestReceiver::Received OmtTestReceiver::receive(std::chrono::steady_clock::time_point deadline) {
    std::uint8_t chunk[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Received::Timeout;
        pollfd p{fd_, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, and the deadline check above decides.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (n < 0 && errno == ECONNRESET)) return Received::Ended;
        if (n < 0) return Received::Failed;
        buffer_.insert(buffer_.end(), chunk, chunk + n);
        return Received::Data;
    }
}

bool OmtTestReceiver::fill(std::size_t count, std::chrono::steady_clock::time_point deadline) {
    while (buffer_.size() < count) {
        if (receive(deadline) != Received::Data) return false;
    }
    return true;
}

std::optional<OmtReceivedPacket> OmtTestReceiver::read_packet(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    if (!fill(16, deadline)) return std::nullopt;
    // When an earlier read already brought these 16 bytes in, this is the time of the call, not of
    // their arrival.
    const auto head_at = std::chrono::steady_clock::now();
    const auto data_length = le<std::int32_t>(buffer_, 12);
    if (data_length < 32) return std::nullopt;  // not a video packet: the stream is out of line
    // The length counts all that follows the first 16 bytes, the other 32 header bytes included:
    // 132 gives a total of 148 and a payload of 100.
    const std::size_t total = 16 + static_cast<std::size_t>(data_length);
    // On a timeout the bytes stay in buffer_, so a later call can still complete this packet.
    if (!fill(total, deadline)) return std::nullopt;
    OmtReceivedPacket p = omt_decode_packet_head(buffer_);
    p.head_at = head_at;
    p.payload.assign(buffer_.begin() + 48, buffer_.begin() + static_cast<std::ptrdiff_t>(total));
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(total));
    return p;
}

std::size_t OmtTestReceiver::drain(std::chrono::milliseconds quiet) {
    std::size_t count = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The first pass counts what earlier reads left in the buffer.
    do {
        count += buffer_.size();
        buffer_.clear();
    } while (std::chrono::steady_clock::now() < give_up &&
             receive(std::chrono::steady_clock::now() + quiet) == Received::Data);
    return count;
}

bool OmtTestReceiver::closed_by_sender(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        buffer_.clear();
        const auto r = receive(deadline);
        // A timeout and a socket error both give false.
        if (r != Received::Data) return r == Received::Ended;
    }
}

}  // namespace pralune::test
