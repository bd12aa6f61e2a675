/*
 * Checks how omt_broadcast treats clients that read slowly, not at all, or have gone. Each client
 * is one end of a local socket pair and the test reads the other end, so it decides how fast data
 * drains. Packets carry their number both as timestamp and as payload filler, which lets the
 * received bytes show skips, repeats and mixing. Time is passed in as an argument, so the timeouts
 * run without waiting.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>

#include "omt_output/omt_clients.h"
#include "omt_output/omt_wire.h"
#include "support/omt_test_receiver.h"

namespace pralune {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A client whose other end the test holds.
int add_client(OmtClientMap& clients, std::uint16_t key, bool subscribed, int send_buffer = 0) {
    // fds[0] goes to the client, whose stream owns it from then on; fds[1] goes to the caller, who
    // must close it. The endpoint is only a map key, so `key` must differ between clients of one
    // map.
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
    // Shrinks the buffer on the side the broadcast writes to, so that a packet does not fit in one
    // write.
    if (send_buffer > 0) ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &send_buffer, sizeof send_buffer);
    OmtClient client;
    client.stream = platform::TcpStream(platform::UniqueFd(fds[0]));
    client.subscribed = subscribed;
    clients.emplace(platform::Ipv4Endpoint{{127, 0, 0, 1}, key}, std::move(client));
    return fds[1];
}

// The number must fit in a byte because it also fills the payload; the 200 packets used below do.
std::vector<std::uint8_t> numbered_packet(std::uint8_t number, std::size_t payload_size) {
    const OmtSenderConfig config{"t", 64, 48, 30, 0, 0};
    return omt_pack_video_frame(config, number, std::vector<std::uint8_t>(payload_size, number));
}

std::vector<std::uint8_t> read_available(int fd) {
    std::vector<std::uint8_t> out;
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        // Ends when nothing is waiting, the other end is closed, or an error occurs; the callers
        // cannot tell these apart.
        if (n <= 0) return out;
        out.insert(out.end(), chunk, chunk + n);
    }
}

TEST(OmtBroadcast, SlowClientSkipsWholePacketsAndTheStreamStaysInLine) {
    OmtClientMap clients;
    const int peer = add_client(clients, 1, true, 4096);
    const OmtLimits limits;
    const std::size_t payload = 20000;  // larger than the socket buffer: writes end part-way
    std::vector<std::uint8_t> stream;
    auto now = Clock::now();
    for (int n = 1; n <= 200; ++n) {
        omt_broadcast(clients, numbered_packet(static_cast<std::uint8_t>(n), payload), now, limits);
        // Reading every second round leaves the client behind when the next packet comes. The rest
        // of a started packet must then go out before a new one, or be followed by packet heads at
        // the wrong offsets.
        if (n % 2 == 0) {  // the reader takes less than is offered
            const auto got = read_available(peer);
            stream.insert(stream.end(), got.begin(), got.end());
        }
        now += 10ms;
    }
    ASSERT_EQ(clients.size(), 1u);
    const auto got = read_available(peer);
    stream.insert(stream.end(), got.begin(), got.end());

    // A packet has 48 bytes before its payload, here 20048 in all. data_length leaves out the
    // first 16 of them, hence 32 + payload below.
    const std::size_t packet_size = 48 + payload;
    ASSERT_EQ(stream.size() % packet_size, 0u) << "only whole packets, nothing cut";
    int previous = 0;
    const std::size_t count = stream.size() / packet_size;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = stream.data() + i * packet_size;
        const auto head = test::omt_decode_packet_head({p, 48});
        ASSERT_EQ(head.version, 1);
        ASSERT_EQ(head.data_length, static_cast<std::int32_t>(32 + payload));
        const int number = static_cast<int>(head.timestamp);
        // Gaps are allowed, since packets may be skipped, but a repeated or reordered one fails.
        EXPECT_GT(number, previous);
        // A payload byte with another number would mean that two packets were mixed.
        EXPECT_TRUE(std::all_of(p + 48, p + packet_size, [&](std::uint8_t b) { return b == number; }));
        previous = number;
    }
    EXPECT_GT(count, 10u);
    EXPECT_LT(count, 200u) << "the slow reader must have skipped packets";
    ::close(peer);
}

TEST(OmtBroadcast, StuckClientIsClosedAfterTheTimeout) {
    OmtClientMap clients;
    const int stuck = add_client(clients, 1, true, 4096);
    const int healthy = add_client(clients, 2, true);
    OmtLimits limits;
    limits.stuck_timeout = 2s;
    const auto start = Clock::now();
    std::size_t healthy_bytes = 0;
    for (int n = 0; n < 40; ++n) {
        // The simulated clock advances 100 ms a round and reaches 3.9 s, well past the 2 s limit,
        // while `stuck` is never read.
        omt_broadcast(clients, numbered_packet(1, 20000), start + n * 100ms, limits);
        healthy_bytes += read_available(healthy).size();
    }
    EXPECT_EQ(clients.size(), 1u);
    EXPECT_TRUE(clients.contains(platform::Ipv4Endpoint{{127, 0, 0, 1}, 2}));
    // The healthy client is drained each round and must get all 40 packets, so a stuck neighbour
    // may not hold it up.
    EXPECT_EQ(healthy_bytes, 40u * 20048u);
    ::close(stuck);
    ::close(healthy);
}

TEST(OmtBroadcast, BrokenConnectionsAreRemovedAndUnsubscribedGetNothing) {
    OmtClientMap clients;
    const int closed = add_client(clients, 1, true);
    const int idle = add_client(clients, 2, false);
    const int watching = add_client(clients, 3, true);
    ::close(closed);  // a write to it fails (without SIGPIPE ending the test)
    const auto packet = numbered_packet(9, 100);
    omt_broadcast(clients, packet, Clock::now(), {});
    EXPECT_FALSE(clients.contains(platform::Ipv4Endpoint{{127, 0, 0, 1}, 1}));
    // The idle client stays in the map: not being subscribed means no data, not removal.
    EXPECT_EQ(clients.size(), 2u);
    EXPECT_TRUE(read_available(idle).empty());
    EXPECT_EQ(read_available(watching), packet);
    ::close(idle);
    ::close(watching);
}

}  // namespace
}  // namespace pralune
