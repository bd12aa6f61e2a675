#include "omt_output/omt_clients.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "omt_output/omt_wire.h"

namespace pralune {
namespace {

// The three markers are ASCII, and replacing invalid UTF-8 by U+FFFD never joins or splits
// ASCII bytes, so matching the raw bytes gives the same answer as matching decoded text.
void apply_metadata(OmtClient& client, std::span<const std::uint8_t> data) {
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    text = text.substr(0, text.find('\0'));
    if (text.find("<OMTSubscribe") == std::string_view::npos) return;
    if (text.find("Video=\"true\"") != std::string_view::npos) {
        client.subscribed = true;
        client.ever_subscribed = true;
    } else if (text.find("Video=\"false\"") != std::string_view::npos) {
        client.subscribed = false;
    }
}

enum class WriteOutcome { Complete, Partial, Failed };

// Writes `bytes` until done or the socket would block; `written` tells how far it got.
WriteOutcome write_all(platform::TcpStream& stream, std::span<const std::uint8_t> bytes, std::size_t& written) {
    written = 0;
    while (written < bytes.size()) {
        const auto r = stream.write_some(bytes.subspan(written));
        if (r.status == platform::IoStatus::Done) {
            written += r.bytes;
        } else if (r.status == platform::IoStatus::WouldBlock) {
            return WriteOutcome::Partial;
        } else {
            return WriteOutcome::Failed;
        }
    }
    return WriteOutcome::Complete;
}

// The stall clock runs from the last byte the socket took while something waits, so a
// slow receiver that keeps taking bytes stays and only one that takes nothing is closed.
void note_progress(OmtClient& client, std::size_t written, std::chrono::steady_clock::time_point now) {
    if (client.unsent.empty() && written > 0) {
        client.stalled_since.reset();
    } else if (written > 0 || !client.stalled_since) {
        client.stalled_since = now;
    }
}

// Sends what is left of an earlier packet. False when the connection failed.
bool flush_unsent(OmtClient& client, std::chrono::steady_clock::time_point now) {
    std::size_t written = 0;
    const auto outcome = write_all(client.stream, client.unsent, written);
    if (outcome == WriteOutcome::Failed) return false;
    client.unsent.erase(client.unsent.begin(), client.unsent.begin() + static_cast<std::ptrdiff_t>(written));
    note_progress(client, written, now);
    return true;
}

// Writes one packet whole, keeping the part the socket did not take. False when failed.
bool send_packet(OmtClient& client, std::span<const std::uint8_t> packet, std::chrono::steady_clock::time_point now) {
    std::size_t written = 0;
    switch (write_all(client.stream, packet, written)) {
    case WriteOutcome::Complete: client.stalled_since.reset(); return true;
    case WriteOutcome::Failed: return false;
    case WriteOutcome::Partial:
        // Nothing taken: the packet is skipped whole. Part taken: the rest must follow first.
        if (written > 0) client.unsent.assign(packet.begin() + static_cast<std::ptrdiff_t>(written), packet.end());
        note_progress(client, written, now);
        return true;
    }
    return false;
}

// Writes what each client still owes and, when given, the new packet to the subscribed ones.
void serve_clients(OmtClientMap& clients, const std::span<const std::uint8_t>* packet,
                   std::chrono::steady_clock::time_point now, const OmtLimits& limits) {
    for (auto it = clients.begin(); it != clients.end();) {
        OmtClient& client = it->second;
        bool keep = true;
        if (!client.unsent.empty()) keep = flush_unsent(client, now);
        if (packet && keep && client.unsent.empty() && client.subscribed) keep = send_packet(client, *packet, now);
        if (client.unsent.empty() && !client.subscribed) client.stalled_since.reset();  // owes nothing
        if (keep && client.stalled_since && now - *client.stalled_since > limits.stuck_timeout) keep = false;
        it = keep ? std::next(it) : clients.erase(it);
    }
}

}  // namespace

bool omt_admit_client(OmtClientMap& clients, platform::AcceptedConnection connection,
                      std::chrono::steady_clock::time_point now, const OmtLimits& limits) {
    if (clients.size() >= limits.max_clients && !clients.contains(connection.peer)) {
        auto oldest = clients.end();
        for (auto it = clients.begin(); it != clients.end(); ++it) {
            if (it->second.ever_subscribed) continue;
            if (oldest == clients.end() || it->second.connected_at < oldest->second.connected_at) oldest = it;
        }
        if (oldest == clients.end()) return false;  // the connection closes as it goes
        clients.erase(oldest);
    }
    (void)connection.stream.set_nodelay();
    (void)connection.stream.set_keepalive(limits.keepalive_idle, limits.keepalive_interval, limits.keepalive_probes);
    OmtClient client;
    client.stream = std::move(connection.stream);
    client.connected_at = now;
    clients.insert_or_assign(connection.peer, std::move(client));
    return true;
}

void omt_close_unsubscribed(OmtClientMap& clients, std::chrono::steady_clock::time_point now, const OmtLimits& limits) {
    std::erase_if(clients, [&](const auto& entry) {
        const OmtClient& client = entry.second;
        return !client.ever_subscribed && now - client.connected_at > limits.subscribe_timeout;
    });
}

OmtClientStatus omt_take_frames(OmtClient& client, const OmtLimits& limits) {
    auto& buf = client.buffer;
    std::size_t at = 0;
    while (at < buf.size()) {
        if (client.skip_remaining > 0) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(client.skip_remaining, buf.size() - at));
            at += n;
            client.skip_remaining -= n;
            continue;
        }
        const auto header = OmtFrameHeader::read(std::span(buf).subspan(at));
        if (!header) break;
        if (header->version != OMT_VERSION) {
            at = buf.size();
            break;
        }
        if (header->data_length <= 0) {
            at += OMT_FRAME_HEADER_SIZE;
            continue;
        }
        const std::uint64_t total = OMT_FRAME_HEADER_SIZE + static_cast<std::uint64_t>(header->data_length);
        const bool metadata = (header->frame_type & OMT_FRAME_TYPE_METADATA_BIT) != 0;
        if (total > limits.max_client_buffer) {
            if (metadata) return OmtClientStatus::Closed;
            client.skip_remaining = total;  // dropped as it arrives, never buffered
            continue;
        }
        if (buf.size() - at < total) break;
        if (metadata) apply_metadata(client, std::span(buf).subspan(at + OMT_FRAME_HEADER_SIZE, total - OMT_FRAME_HEADER_SIZE));
        at += static_cast<std::size_t>(total);
    }
    buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(at));
    return OmtClientStatus::Open;
}

OmtClientStatus omt_read_subscriptions(OmtClient& client, const OmtLimits& limits) {
    std::array<std::uint8_t, 4096> chunk{};
    std::size_t read_this_pass = 0;
    while (read_this_pass < limits.max_read_per_pass) {
        const auto r = client.stream.read_some(chunk);
        if (r.status == platform::IoStatus::WouldBlock) return OmtClientStatus::Open;
        if (r.status != platform::IoStatus::Done) return OmtClientStatus::Closed;
        read_this_pass += r.bytes;
        client.buffer.insert(client.buffer.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(r.bytes));
        if (omt_take_frames(client, limits) == OmtClientStatus::Closed) return OmtClientStatus::Closed;
    }
    return OmtClientStatus::Open;
}

void omt_broadcast(OmtClientMap& clients, std::span<const std::uint8_t> packet,
                   std::chrono::steady_clock::time_point now, const OmtLimits& limits) {
    serve_clients(clients, &packet, now, limits);
}

void omt_flush_unsent(OmtClientMap& clients, std::chrono::steady_clock::time_point now, const OmtLimits& limits) {
    serve_clients(clients, nullptr, now, limits);
}

}  // namespace pralune
