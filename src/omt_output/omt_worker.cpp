/*
 * Runs one feed on its own thread, from loading the codec to sending packets. After set-up, each
 * pass of the loop serves the connections, encodes what the UI has offered and sends the newest
 * payload, at once when it is new and otherwise at the frame rate. Encoding and sending happen on
 * this one thread, so the picture buffers need no lock; the UI is reached through the two
 * channels, the watched and stop flags and the error slot. A failed set-up step or a failed
 * encoding ends the worker with a text, which omt_worker_thread leaves for the handle.
 */
#include "omt_output/omt_worker.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "omt_output/omt_frame_canvas.h"
#include "omt_output/omt_wire.h"
#include "omt_output/vmx_api.h"
#include "outputs/feed_format.h"
#include "outputs/frame_pacer.h"
#include "platform/tcp_socket.h"

namespace pralune {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Bounds the time one pass spends accepting, so that a burst of connections cannot hold up the
// picture; the others wait for the next pass.
constexpr int MAX_ACCEPTS_PER_PASS = 64;

void accept_clients(platform::TcpListener& listener, OmtClientMap& clients, const OmtLimits& limits) {
    const auto now = Clock::now();
    omt_close_unsubscribed(clients, now, limits);
    for (int i = 0; i < MAX_ACCEPTS_PER_PASS; ++i) {
        auto connection = listener.accept();
        if (!connection) return;
        (void)omt_admit_client(clients, std::move(*connection), now, limits);
    }
}

void read_clients(OmtClientMap& clients, const OmtLimits& limits) {
    for (auto it = clients.begin(); it != clients.end();) {
        // erase gives the iterator after the removed client; advancing the erased one would be
        // undefined.
        it = omt_read_subscriptions(it->second, limits) == OmtClientStatus::Closed ? clients.erase(it) : std::next(it);
    }
}

bool any_subscribed(const OmtClientMap& clients) {
    for (const auto& [peer, client] : clients) {
        if (client.subscribed) return true;
    }
    return false;
}

// The worker's picture buffers, each made once and used again for every picture: the
// feed canvas and the packet, whose payload the codec saves straight after the packet head.
struct PictureBuffers {
    std::vector<std::uint8_t> canvas;
    std::vector<std::uint8_t> packet;
    // Kept apart from packet.size(), because the packet buffer stays as large as a raw picture
    // while the payload in it is usually shorter.
    std::optional<std::size_t> payload;  // length of the newest payload; none before the first
};

// Fits or fills the canvas, then encodes it behind the room left for the packet head. The payload
// length is stored as the last step, so it is set only for a picture that was encoded and saved
// completely.
std::expected<void, std::string> encode_message(const OmtSenderConfig& config, const VmxApi& api, void* instance,
                                                OmtMessage& message, Sender<std::vector<std::uint32_t>>& spent,
                                                PictureBuffers& buffers) {
    std::expected<std::size_t, std::string> length;
    switch (message.kind) {
    case OmtMessage::Kind::Black:
    case OmtMessage::Kind::White: {
        const auto colour = message.kind == OmtMessage::Kind::White ? OmtSolidColour::White : OmtSolidColour::Black;
        length = omt_encode_solid(config, api, instance, colour, buffers.canvas, buffers.packet, OMT_PACKET_HEAD_SIZE);
        break;
    }
    case OmtMessage::Kind::Frame: {
        auto fitted = omt_frame_canvas(message.frame, config.width, config.height, buffers.canvas);
        if (!fitted) return std::unexpected(fitted.error());
        // The UI copies its next picture into these pixels.
        (void)spent.try_send(std::move(message.frame.pixels));
        length = vmx_encode(config, api, instance, buffers.canvas, buffers.packet, OMT_PACKET_HEAD_SIZE);
        break;
    }
    }
    if (!length) return std::unexpected(length.error());
    buffers.payload = *length;
    return {};
}

std::uint64_t ticks_100ns(Clock::duration d) {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    // Whole ticks, the rest cut off: one second gives 10,000,000 and 16,666,666 ns give 166,666.
    return static_cast<std::uint64_t>(std::chrono::duration_cast<Ticks>(d).count());
}

}  // namespace

std::expected<void, std::string> omt_worker(OmtSenderConfig config, const OmtSenderHooks& hooks,
                                            Receiver<OmtMessage>& frames, Sender<std::vector<std::uint32_t>>& spent,
                                            OmtWorkerState& state, const std::atomic<bool>& stop) {
    // Declaration order is the release order in reverse: the library goes last.
    auto api = load_vmx_api(hooks.vmx_candidates ? *hooks.vmx_candidates : vmx_library_candidates());
    if (!api) return std::unexpected(api.error());

    // Done before the encoder, the headers and the pacing period use these values: the codec, the
    // canvas and the announced picture size must agree, and the period divides by fps.
    const auto format = normalize_feed_format(config.width, config.height, config.fps);
    config.width = format.width;
    config.height = format.height;
    config.fps = format.fps;

    auto listener = platform::TcpListener::open_any_interface(config.port);
    if (!listener) return std::unexpected("OMT: falha ao abrir porta " + std::to_string(config.port) + ": " + listener.error());
    // accept must return when nobody is waiting; a blocking one would stall the loop, and with it
    // the sending and the check of the stop flag.
    if (auto ok = listener->set_nonblocking(); !ok) {
        return std::unexpected("OMT: falha ao configurar socket: " + ok.error());
    }
    const auto port = listener->local_port();
    if (!port) return std::unexpected("OMT: falha ao obter endereço local: " + port.error());
    // With a configured port of 0 this is where the real number becomes known, so the announcement
    // has to come after it.
    config.port = *port;

    // Not used again, but held in a variable so that it lives until the worker returns.
    const auto announcer = omt_announce_service(config.name, config.port, hooks.announce);

    auto encoder = VmxEncoder::create(config, *api);
    if (!encoder) return std::unexpected(encoder.error());

    OmtClientMap clients;
    PictureBuffers buffers;
    bool fresh = false;  // the newest payload has not gone out yet
    const auto start = Clock::now();
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / config.fps));
    FramePacer pacer(period, start);

    while (!stop.load()) {
        accept_clients(*listener, clients, hooks.limits);
        read_clients(clients, hooks.limits);
        const bool watched = any_subscribed(clients);
        state.watched.store(watched);
        // Nobody watching: nothing is encoded. The queued message stays, and a newer offer
        // takes its place (OmtSender::offer).
        if (!watched) {
            std::this_thread::sleep_for(10ms);
            continue;
        }
        // Empties the queue before sending. Should the UI offer another picture during an
        // encoding, that one is encoded too and overwrites the first in the buffers, so the newest
        // goes out.
        while (auto message = frames.try_recv()) {
            if (auto ok = encode_message(config, *api, encoder->instance(), *message, spent, buffers); !ok) {
                return std::unexpected(ok.error());
            }
            fresh = true;
        }
        // Somebody is subscribed but no picture was ever encoded, so there is nothing to repeat.
        // Once a payload exists it stays, and a receiver that subscribes later gets it even
        // without a new offer.
        if (!buffers.payload) {
            std::this_thread::sleep_for(10ms);
            continue;
        }
        const auto now = Clock::now();
        // A new picture goes out at once; repeats keep to the frame rate. The short sleeps
        // keep the connections served and end at the deadline, not past it.
        if (!fresh && !pacer.due(now)) {
            omt_flush_unsent(clients, now, hooks.limits);
            // With the deadline 5 ms away this sleeps 1 ms; with 0.3 ms left it sleeps 0.3 ms.
            std::this_thread::sleep_until(std::min(pacer.deadline(), now + 1ms));
            continue;
        }
        // Repeats reuse the encoded bytes but get a new head, since the timestamp has moved on.
        omt_write_video_head(buffers.packet.data(), config, ticks_100ns(now - start), *buffers.payload);
        omt_broadcast(clients, std::span(buffers.packet).first(OMT_PACKET_HEAD_SIZE + *buffers.payload), now,
                      hooks.limits);
        if (fresh) pacer.sent_out_of_turn(now);
        else pacer.sent_on_schedule(now);
        // Cleared only after the pacer has been told which kind of send this was.
        fresh = false;
    }
    return {};
}

void omt_worker_thread(OmtSenderConfig config, OmtSenderHooks hooks, OmtWorkerEnds ends) {
    auto result = omt_worker(std::move(config), hooks, ends.frames, ends.spent, *ends.state, *ends.stop);
    ends.frames.reset();  // from here on every offer is refused
    if (!result) {
        // The UI thread reads the text through the handle, hence the lock. After a requested stop
        // the slot stays empty.
        std::lock_guard lock(ends.last_error->mutex);
        ends.last_error->text = std::move(result.error());
    }
}

}  // namespace pralune
