/*
 * Checks how the sender reads subscription messages and which connections it keeps. The first
 * tests put bytes straight into a client's buffer and call omt_take_frames, with no socket
 * involved. The next reads through a local socket pair, where omt_read_subscriptions takes a
 * limited amount per pass. The last admits real TCP connections into a client map and supplies the
 * times itself, so the timeout is checked without waiting. Unfinished input stays with its client
 * between calls, which is what lets split frames work.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <string>

#include "omt_output/omt_clients.h"
#include "support/omt_test_receiver.h"

namespace pralune {
namespace {

using test::omt_text_frame;
using Bytes = std::vector<std::uint8_t>;

// Bytes not set here stay zero. The length goes into bytes 12 to 15, lowest first, through an
// unsigned type so that negative values keep their bit pattern: -5 is stored as FB FF FF FF.
Bytes header(std::uint8_t version, std::uint8_t type, std::int32_t data_length) {
    Bytes h(16, 0);
    h[0] = version;
    h[1] = type;
    for (int i = 0; i < 4; ++i) h[12 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(data_length) >> (8 * i));
    return h;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes raw(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Feeds `reads` one after another (as separate socket reads would arrive) and gives the
// subscription state and whether the client stays open.
struct Outcome {
    bool subscribed;
    bool open;
};
Outcome feed(const std::vector<Bytes>& reads, bool subscribed_before = false, OmtLimits limits = {}) {
    OmtClient client;
    client.subscribed = subscribed_before;
    // One client takes all the reads, so an unfinished frame waits in its buffer for the next.
    // After Closed the remaining reads are not offered.
    for (const auto& r : reads) {
        client.buffer.insert(client.buffer.end(), r.begin(), r.end());
        if (omt_take_frames(client, limits) == OmtClientStatus::Closed) return {client.subscribed, false};
    }
    return {client.subscribed, true};
}

TEST(OmtSubscription, FramesSetOrClearTheSubscription) {
    const std::string text43 = "<OMTSubscribe Video=\"true\" Audio=\"false\" />";
    // The size is pinned because the frame adds a NUL: 16 bytes of header and 43 + 1 of text make
    // 60.
    ASSERT_EQ(text43.size(), 43u);
    const Bytes subscribe = omt_text_frame(text43);
    ASSERT_EQ(subscribe.size(), 16u + 44u);
    const Bytes unsubscribe = omt_text_frame(test::OMT_UNSUBSCRIBE_VIDEO);
    // before is the state the client starts in, so a case can show a change or that nothing
    // changed. In the NUL case 13 + 1 + 12 + 14 bytes fill the announced 40.
    struct Case {
        const char* what;
        std::vector<Bytes> reads;
        bool before;
        bool subscribed;
    } cases[] = {
        {"a whole subscription frame", {subscribe}, false, true},
        {"split: header first, text later", {Bytes(subscribe.begin(), subscribe.begin() + 16), Bytes(subscribe.begin() + 16, subscribe.end())}, false, true},
        {"split in the middle of the text", {Bytes(subscribe.begin(), subscribe.begin() + 30)}, false, false},
        {"both markers subscribe", {omt_text_frame("<OMTSubscribe Video=\"false\" Video=\"true\"/>")}, false, true},
        {"Video=\"false\" unsubscribes", {unsubscribe}, true, false},
        {"no <OMTSubscribe: no change", {omt_text_frame("<OMTTally Video=\"false\"/>")}, true, true},
        {"no Video marker: no change", {omt_text_frame("<OMTSubscribe Audio=\"true\"/>")}, true, true},
        {"marker case matters", {omt_text_frame("<omtsubscribe Video=\"true\"/>")}, false, false},
        {"frame type 2 is dropped unread", {omt_text_frame(test::OMT_SUBSCRIBE_VIDEO, 2)}, false, false},
        {"frame type 3 has the metadata bit", {omt_text_frame(test::OMT_SUBSCRIBE_VIDEO, 3)}, false, true},
        {"text ends at the first NUL", {cat({header(1, 1, 40), raw("<OMTSubscribe"), Bytes{0}, raw("Video=\"true\""), Bytes(14, ' ')})}, false, false},
        {"invalid UTF-8 around the markers", {omt_text_frame("\xff\xfe<OMTSubscribe \xc3 Video=\"true\"\x80")}, false, true},
        {"a wrong first byte discards the whole buffer", {cat({Bytes{0}, subscribe})}, false, false},
        {"after a discard the next read is parsed", {cat({Bytes{0}, subscribe}), subscribe}, false, true},
        {"data_length 0 skips 16 bytes", {cat({header(1, 1, 0), subscribe})}, false, true},
        {"data_length -5 skips 16 bytes", {cat({header(1, 1, -5), subscribe})}, false, true},
        {"several frames in one read, last one wins", {cat({subscribe, unsubscribe, subscribe, unsubscribe})}, false, false},
    };
    for (const auto& c : cases) {
        const auto out = feed(c.reads, c.before);
        EXPECT_EQ(out.subscribed, c.subscribed) << c.what;
        EXPECT_TRUE(out.open) << c.what;
    }
}

TEST(OmtSubscription, OversizedFramesAreBoundedByTheBufferCap) {
    OmtLimits limits;
    // Header and data count together against the cap: 16 + 240 = 256 still fits, and 241 is one
    // byte too many.
    limits.max_client_buffer = 256;
    const Bytes subscribe = omt_text_frame(test::OMT_SUBSCRIBE_VIDEO);

    // A metadata frame that cannot fit closes the connection, however large it claims to be.
    EXPECT_FALSE(feed({header(1, 1, 241)}, false, limits).open);
    EXPECT_FALSE(feed({header(1, 1, 0x7FFFFFFF)}, false, limits).open);
    EXPECT_TRUE(feed({cat({header(1, 1, 240), Bytes(240, 'x')}), subscribe}, false, limits).open);

    // Any other frame that large is skipped as it arrives, never buffered.
    OmtClient client;
    // These 1016 bytes go in as ten pieces of 100 and one of 16. The first holds the header and 84
    // data bytes, so 916 remain to be skipped, a count the client must keep outside its emptied
    // buffer.
    const Bytes big = cat({header(1, 2, 1000), Bytes(1000, 'v')});
    for (std::size_t at = 0; at < big.size(); at += 100) {
        client.buffer.insert(client.buffer.end(), big.begin() + static_cast<std::ptrdiff_t>(at),
                             big.begin() + static_cast<std::ptrdiff_t>(std::min(at + 100, big.size())));
        ASSERT_EQ(omt_take_frames(client, limits), OmtClientStatus::Open);
        EXPECT_TRUE(client.buffer.empty());
    }
    client.buffer = subscribe;
    ASSERT_EQ(omt_take_frames(client, limits), OmtClientStatus::Open);
    EXPECT_TRUE(client.subscribed) << "the stream lines up again after the skipped frame";
}

// A client joined to a socket whose other end the test holds. The client's stream owns its
// descriptor, while peer is a plain one closed in the destructor. Both ends are non-blocking, so a
// read with nothing waiting returns at once.
struct SocketPair {
    OmtClient client;
    int peer = -1;
    SocketPair() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
        client.stream = platform::TcpStream(platform::UniqueFd(fds[0]));
        peer = fds[1];
    }
    ~SocketPair() {
        if (peer >= 0) ::close(peer);
    }
    void write_peer(const Bytes& b) { ASSERT_EQ(::send(peer, b.data(), b.size(), 0), static_cast<ssize_t>(b.size())); }
};

TEST(OmtSubscription, ReadingStopsAtThePerPassCapAndClosesOnEndOfStream) {
    SocketPair pair;
    OmtLimits limits;
    limits.max_read_per_pass = 8192;
    // 20 KiB of skipped frames, then a subscription: three passes at most 8 KiB each.
    Bytes flood;
    for (int i = 0; i < 20; ++i) flood = cat({flood, header(1, 2, 1024 - 16), Bytes(1024 - 16, 'f')});
    pair.write_peer(cat({flood, omt_text_frame(test::OMT_SUBSCRIBE_VIDEO)}));
    int passes = 0;
    // The skipped frames take 20 * 1024 = 20480 bytes and two passes cover at most 16384, so the
    // subscription behind them needs a third. The limit of 10 ends the loop if it never arrives.
    while (!pair.client.subscribed && passes < 10) {
        ASSERT_EQ(omt_read_subscriptions(pair.client, limits), OmtClientStatus::Open);
        ++passes;
    }
    EXPECT_TRUE(pair.client.subscribed);
    EXPECT_GE(passes, 3);
    EXPECT_EQ(omt_read_subscriptions(pair.client, limits), OmtClientStatus::Open) << "nothing more: would block";

    ::shutdown(pair.peer, SHUT_WR);
    EXPECT_EQ(omt_read_subscriptions(pair.client, limits), OmtClientStatus::Closed);
}

TEST(OmtClients, AdmittedConnectionsHaveKeepAliveAndTheOldestIdleOneMakesRoom) {
    auto listener = platform::TcpListener::open_any_interface(0).value();
    const std::uint16_t port = listener.local_port().value();
    OmtLimits limits;
    limits.max_clients = 2;
    OmtClientMap clients;
    std::vector<test::OmtTestReceiver> peers;
    const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    // Admits one more connection at `t0 + seconds`; gives its peer endpoint.
    auto admit = [&](int seconds) -> std::optional<platform::Ipv4Endpoint> {
        // Kept in the vector so that the receiver's socket stays open after admit returns.
        peers.push_back(test::OmtTestReceiver::connect(port).value());
        std::optional<platform::AcceptedConnection> connection;
        for (int i = 0; i < 1000 && !connection; ++i) connection = listener.accept();
        if (!connection) return std::nullopt;
        // Copied before the connection is moved from; the map is later searched by this endpoint.
        const auto peer = connection->peer;
        if (!omt_admit_client(clients, std::move(*connection), t0 + std::chrono::seconds(seconds), limits)) {
            return std::nullopt;
        }
        return peer;
    };
    const auto first = admit(0);
    ASSERT_TRUE(first);
    int on = 0;
    int idle = 0;
    socklen_t size = sizeof on;
    const int fd = clients.at(*first).stream.native_handle();
    ASSERT_EQ(::getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, &size), 0);
    ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, &size), 0);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(idle, 10);

    const auto second = admit(1);
    ASSERT_TRUE(second);
    clients.at(*second).subscribed = clients.at(*second).ever_subscribed = true;
    const auto third = admit(2);  // full: the idle first one goes
    ASSERT_TRUE(third);
    EXPECT_FALSE(clients.contains(*first));
    EXPECT_EQ(clients.size(), 2u);
    // subscribed stays false here: having subscribed once is enough to hold a place.
    clients.at(*third).ever_subscribed = true;
    EXPECT_FALSE(admit(3)) << "every place is held by a subscriber";
    EXPECT_EQ(clients.size(), 2u);

    // Without ever subscribing a connection goes after the timeout; one that has stays.
    clients.at(*third).ever_subscribed = false;
    // The third connection came at t0 + 2 s. At exactly the timeout it stays, and one millisecond
    // later it goes.
    omt_close_unsubscribed(clients, t0 + std::chrono::seconds(2) + limits.subscribe_timeout, limits);
    EXPECT_EQ(clients.size(), 2u);
    omt_close_unsubscribed(clients, t0 + std::chrono::seconds(2) + limits.subscribe_timeout + std::chrono::milliseconds(1),
                           limits);
    EXPECT_EQ(clients.size(), 1u);
    EXPECT_TRUE(clients.contains(*second));
}

}  // namespace
}  // namespace pralune
