#include "omt_output/omt_worker.h"

#include <chrono>
#include <thread>

#include "omt_output/omt_frame_canvas.h"
#include "omt_output/omt_wire.h"
#include "omt_output/vmx_api.h"
#include "outputs/feed_format.h"
#include "platform/tcp_socket.h"

namespace pralune {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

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
        it = omt_read_subscriptions(it->second, limits) == OmtClientStatus::Closed ? clients.erase(it) : std::next(it);
    }
}

bool any_subscribed(const OmtClientMap& clients) {
    for (const auto& [peer, client] : clients) {
        if (client.subscribed) return true;
    }
    return false;
}

std::expected<std::vector<std::uint8_t>, std::string> encode_message(const OmtSenderConfig& config, const VmxApi& api,
                                                                     void* instance, const OmtMessage& message) {
    switch (message.kind) {
    case OmtMessage::Kind::Black: return omt_encode_solid(config, api, instance, OmtSolidColour::Black);
    case OmtMessage::Kind::White: return omt_encode_solid(config, api, instance, OmtSolidColour::White);
    case OmtMessage::Kind::Frame: break;
    }
    auto canvas = omt_frame_canvas(message.frame, config.width, config.height);
    if (!canvas) return std::unexpected(canvas.error());
    return vmx_encode(config, api, instance, *canvas);
}

std::uint64_t ticks_100ns(Clock::duration d) {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<Ticks>(d).count());
}

}  // namespace

std::expected<void, std::string> omt_worker(OmtSenderConfig config, const OmtSenderHooks& hooks,
                                            Receiver<OmtMessage>& frames, const std::atomic<bool>& stop) {
    // Declaration order is the release order in reverse: the library goes last.
    auto api = load_vmx_api(hooks.vmx_candidates ? *hooks.vmx_candidates : vmx_library_candidates());
    if (!api) return std::unexpected(api.error());

    const auto format = normalize_feed_format(config.width, config.height, config.fps);
    config.width = format.width;
    config.height = format.height;
    config.fps = format.fps;

    auto listener = platform::TcpListener::open_any_interface(config.port);
    if (!listener) return std::unexpected("OMT: falha ao abrir porta " + std::to_string(config.port) + ": " + listener.error());
    if (auto ok = listener->set_nonblocking(); !ok) {
        return std::unexpected("OMT: falha ao configurar socket: " + ok.error());
    }
    const auto port = listener->local_port();
    if (!port) return std::unexpected("OMT: falha ao obter endereço local: " + port.error());
    config.port = *port;

    const auto announcer = omt_announce_service(config.name, config.port, hooks.announce);

    auto encoder = VmxEncoder::create(config, *api);
    if (!encoder) return std::unexpected(encoder.error());

    OmtClientMap clients;
    std::optional<std::vector<std::uint8_t>> latest;
    auto last_send = Clock::now() - 10s;  // the first payload goes out at once
    const auto start = Clock::now();
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / config.fps));

    while (!stop.load()) {
        accept_clients(*listener, clients, hooks.limits);
        read_clients(clients, hooks.limits);
        // Nobody watching: leave the queued message where it is, so later offers are refused.
        if (!any_subscribed(clients)) {
            std::this_thread::sleep_for(10ms);
            continue;
        }
        while (auto message = frames.try_recv()) {
            auto payload = encode_message(config, *api, encoder->instance(), *message);
            if (!payload) return std::unexpected(payload.error());
            latest = std::move(*payload);
        }
        if (!latest) {
            std::this_thread::sleep_for(10ms);
            continue;
        }
        const auto now = Clock::now();
        if (now - last_send < period) {
            std::this_thread::sleep_for(1ms);
            continue;
        }
        const auto packet = omt_pack_video_frame(config, ticks_100ns(now - start), *latest);
        omt_broadcast(clients, packet, now, hooks.limits);
        last_send = now;
    }
    return {};
}

void omt_worker_thread(OmtSenderConfig config, OmtSenderHooks hooks, Receiver<OmtMessage> frames,
                       std::shared_ptr<std::atomic<bool>> stop, std::shared_ptr<OmtErrorSlot> last_error) {
    auto result = omt_worker(std::move(config), hooks, frames, *stop);
    frames.reset();  // from here on every offer is refused
    if (!result) {
        std::lock_guard lock(last_error->mutex);
        last_error->text = std::move(result.error());
    }
}

}  // namespace pralune
