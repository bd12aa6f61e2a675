#pragma once
// Receiver connections of an OMT sender: reading their subscription messages and writing
// video packets to the subscribed ones. Everything a peer sends is bounded; a packet goes
// out whole or not at all, so a slow receiver never sees a cut packet.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/tcp_socket.h"

namespace pralune {

struct OmtLimits {
    // A receiver's buffered bytes; a metadata frame that cannot fit closes the connection,
    // other frames that large are skipped unread.
    std::size_t max_client_buffer = 64 * 1024;
    std::size_t max_read_per_pass = 256 * 1024;  // per client, so one flood cannot hold the worker
    std::size_t max_clients = 32;
    // A receiver that takes no byte for this long while a packet waits is closed.
    std::chrono::milliseconds stuck_timeout{5000};
    // A connection that has not subscribed this long after it came is closed, so idle
    // connections cannot hold every place.
    std::chrono::milliseconds subscribe_timeout{3000};
    // Keep-alive on every connection: a receiver that vanished gives up its place.
    std::chrono::seconds keepalive_idle{10};
    std::chrono::seconds keepalive_interval{3};
    int keepalive_probes = 3;
};

struct OmtClient {
    std::vector<std::uint8_t> buffer;  // received bytes not yet taken as frames
    platform::TcpStream stream;        // non-blocking, TCP_NODELAY
    bool subscribed = false;
    bool ever_subscribed = false;       // subscribed at least once
    std::chrono::steady_clock::time_point connected_at{};
    std::uint64_t skip_remaining = 0;   // bytes still to drop of an oversized non-metadata frame
    std::vector<std::uint8_t> unsent;   // the rest of a packet the socket did not take yet
    std::optional<std::chrono::steady_clock::time_point> stalled_since;  // since a write last could not finish
};

using OmtClientMap = std::unordered_map<platform::Ipv4Endpoint, OmtClient, platform::Ipv4EndpointHash>;

enum class OmtClientStatus { Open, Closed };

// Takes a new connection in, with keep-alive on. At the cap the connection that has waited
// longest without ever subscribing makes room; when every place is held by a subscriber,
// the new connection is closed (false).
bool omt_admit_client(OmtClientMap& clients, platform::AcceptedConnection connection,
                      std::chrono::steady_clock::time_point now, const OmtLimits& limits);

// Closes the connections that have not subscribed within the subscribe timeout.
void omt_close_unsubscribed(OmtClientMap& clients, std::chrono::steady_clock::time_point now, const OmtLimits& limits);

// Takes the whole frames off `client.buffer` and applies their subscription messages.
// Closed when a metadata frame larger than the buffer cap is announced.
OmtClientStatus omt_take_frames(OmtClient& client, const OmtLimits& limits);

// Reads what the socket has (up to the per-pass cap) and takes frames after each chunk.
// Closed on end of stream, a read error or an oversized metadata frame.
OmtClientStatus omt_read_subscriptions(OmtClient& client, const OmtLimits& limits);

// Writes `packet` to every subscribed client. A client still holding the rest of an
// earlier packet first gets that rest and skips this packet if it cannot take it all;
// clients whose connection failed or that stay stuck are removed.
void omt_broadcast(OmtClientMap& clients, std::span<const std::uint8_t> packet,
                   std::chrono::steady_clock::time_point now, const OmtLimits& limits);

// Writes the rest of earlier packets that the clients' sockets did not take yet, so that a
// large picture does not wait a frame period for each socket buffer's worth; removes
// clients as omt_broadcast does.
void omt_flush_unsent(OmtClientMap& clients, std::chrono::steady_clock::time_point now, const OmtLimits& limits);

}  // namespace pralune
