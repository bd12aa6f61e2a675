#include "platform/mdns_responder.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/threads.h"
#include "platform/unique_fd.h"

namespace pralune::platform {

using Clock = std::chrono::steady_clock;

struct MdnsResponder::State {
    MdnsResponderOptions options;
    UniqueFd socket;
    UniqueFd wake;  // eventfd: registration and stop
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::optional<MdnsPublishedService> service;  // guarded by mutex
    int announcements_left = 0;                   // guarded by mutex
    std::thread thread;
};

namespace {

constexpr std::size_t MAX_MESSAGE = 9000;  // RFC 6762 section 17

std::expected<UniqueFd, std::string> open_multicast_socket(const MdnsResponderOptions& o) {
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid()) return std::unexpected(system_error_text(errno));
    const int on = 1;
    const int off = 0;
    const int ttl = 255;  // RFC 6762 section 11
    // Other responders on this machine share the port.
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(o.port);
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) < 0) {
        return std::unexpected(system_error_text(errno));
    }
    ip_mreq join{};
    std::memcpy(&join.imr_multiaddr.s_addr, o.group.data(), 4);
    join.imr_interface.s_addr = htonl(INADDR_ANY);
    if (::setsockopt(fd.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) < 0 ||
        ::setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) < 0 ||
        ::setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_LOOP, &on, sizeof on) < 0) {
        return std::unexpected(system_error_text(errno));
    }
    ::setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off);
    return fd;
}

void send_to_group(const MdnsResponder::State& s, const std::vector<std::uint8_t>& message) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(s.options.port);
    std::memcpy(&to.sin_addr.s_addr, s.options.group.data(), 4);
    // Best effort: a lost datagram is repeated by the next query.
    (void)::sendto(s.socket.get(), message.data(), message.size(), MSG_NOSIGNAL,
                   reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void drain_wake(const MdnsResponder::State& s) {
    std::uint64_t count = 0;
    (void)!::read(s.wake.get(), &count, sizeof count);
}

// Reads every waiting datagram; gives the record kinds they ask for.
unsigned read_queries(MdnsResponder::State& s) {
    std::array<std::uint8_t, MAX_MESSAGE> buffer{};
    unsigned asked = 0;
    for (int i = 0; i < 64; ++i) {  // bounded, so a flood cannot hold the loop
        const ssize_t n = ::recv(s.socket.get(), buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        std::lock_guard lock(s.mutex);
        if (s.service) asked |= mdns_kinds_asked({buffer.data(), static_cast<std::size_t>(n)}, *s.service);
    }
    return asked;
}

void run_responder(MdnsResponder::State& s) {
    unsigned pending = 0;
    Clock::time_point last_sent = Clock::now() - s.options.min_repeat_interval;
    Clock::time_point next_announce = Clock::now();
    while (!s.stop.load()) {
        const auto now = Clock::now();
        std::optional<std::vector<std::uint8_t>> out;
        {
            std::lock_guard lock(s.mutex);
            if (s.service && s.announcements_left > 0 && now >= next_announce) {
                out = build_mdns_response(*s.service, MDNS_ALL);
                --s.announcements_left;
                next_announce = now + s.options.announce_interval;
                pending = 0;
            } else if (s.service && pending != 0 && now >= last_sent + s.options.min_repeat_interval) {
                out = build_mdns_response(*s.service, pending);
                pending = 0;
            }
        }
        if (out) {
            send_to_group(s, *out);
            last_sent = now;
        }

        auto wait = std::chrono::milliseconds(500);
        {
            std::lock_guard lock(s.mutex);
            if (s.service && s.announcements_left > 0) {
                wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(next_announce - now));
            }
        }
        if (pending != 0) {
            wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(last_sent + s.options.min_repeat_interval - now));
        }
        std::array<pollfd, 2> fds{{{s.socket.get(), POLLIN, 0}, {s.wake.get(), POLLIN, 0}}};
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(wait.count(), 0)));
        if (ready <= 0) continue;
        if (fds[1].revents & POLLIN) drain_wake(s);
        if (fds[0].revents & POLLIN) pending |= read_queries(s);
    }
    std::lock_guard lock(s.mutex);
    if (s.service) send_to_group(s, build_mdns_response(*s.service, MDNS_ALL, /*goodbye=*/true));
}

}  // namespace

MdnsResponder::MdnsResponder(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::expected<std::unique_ptr<MdnsResponder>, std::string> MdnsResponder::start(MdnsResponderOptions options) {
    auto state = std::make_shared<State>();
    state->options = options;
    auto socket = open_multicast_socket(options);
    if (!socket) return std::unexpected("mDNS: " + socket.error());
    state->socket = std::move(*socket);
    state->wake = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!state->wake.valid()) return std::unexpected("mDNS: " + system_error_text(errno));
    state->thread = spawn_joinable([raw = state.get()] { run_responder(*raw); });
    return std::unique_ptr<MdnsResponder>(new MdnsResponder(std::move(state)));
}

MdnsResponder::~MdnsResponder() {
    state_->stop.store(true);
    const std::uint64_t one = 1;
    (void)!::write(state_->wake.get(), &one, sizeof one);
    if (state_->thread.joinable()) state_->thread.join();
}

std::expected<void, std::string> MdnsResponder::register_service(const MdnsServiceRecord& record) {
    auto prepared = prepare_mdns_service(record);
    if (!prepared) return std::unexpected("mDNS: " + prepared.error());
    {
        std::lock_guard lock(state_->mutex);
        if (state_->service) return std::unexpected("mDNS: a service is already registered");
        state_->service = std::move(*prepared);
        state_->announcements_left = std::max(state_->options.announcements, 1);
    }
    const std::uint64_t one = 1;
    (void)!::write(state_->wake.get(), &one, sizeof one);
    return {};
}

}  // namespace pralune::platform
