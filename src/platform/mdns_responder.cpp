/*
 * Runs a multicast DNS responder on one thread that owns the list of served interfaces. Each pass
 * of its loop copies the registered service, refreshes the interfaces when due, sends
 * announcements and answers that are due, then sleeps in poll until a datagram, a wake-up or the
 * next deadline. Queries only mark record kinds as pending on the interface they came in on; a
 * later pass answers them, which merges repeated questions and limits the sending rate. Callers
 * reach the thread through the mutex-guarded service, the stop flag and an eventfd.
 */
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

#include "platform/error_text.h"
#include "platform/threads.h"
#include "platform/unique_fd.h"

namespace pralune::platform {

using Clock = std::chrono::steady_clock;

// Shared between the owner and the responder thread. The options and both descriptors are set
// before the thread starts and not replaced afterwards, so they are read without the mutex.
struct MdnsResponder::State {
    MdnsResponderOptions options;
    UniqueFd socket;
    UniqueFd wake;  // eventfd: registration and stop
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::optional<MdnsPublishedService> service;  // guarded by mutex
    std::thread thread;
};

namespace {

constexpr std::size_t MAX_MESSAGE = 9000;  // RFC 6762 section 17

// One interface served, owned by the responder thread.
struct Link {
    Ipv4Interface iface;
    int announcements_left = 0;
    Clock::time_point next_announce{};
    unsigned pending = 0;  // record kinds asked for on this interface, not yet answered
    // Time of the last multicast on this link, whether announcement or answer; the next answer
    // waits until min_repeat_interval after it.
    Clock::time_point last_sent{};
};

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
    // IP_PKTINFO tells on which interface each query came in.
    if (::setsockopt(fd.get(), IPPROTO_IP, IP_PKTINFO, &on, sizeof on) < 0 ||
        ::setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) < 0 ||
        ::setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_LOOP, &on, sizeof on) < 0) {
        return std::unexpected(system_error_text(errno));
    }
    // Only the groups joined here, on the interfaces joined.
    ::setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off);
    return fd;
}

// Joins or leaves the group on one interface, chosen by index rather than by address, so a changed
// address does not matter. False when the system refuses.
bool set_membership(const MdnsResponder::State& s, unsigned index, bool join) {
    ip_mreqn request{};
    std::memcpy(&request.imr_multiaddr.s_addr, s.options.group.data(), 4);
    request.imr_ifindex = static_cast<int>(index);
    return ::setsockopt(s.socket.get(), IPPROTO_IP, join ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP, &request,
                        sizeof request) == 0;
}

// The service as it is answered on `link`: with the interface's own address unless the
// record names its addresses.
MdnsPublishedService service_on(const MdnsPublishedService& service, const Link& link) {
    // Works on a copy, so the registered service keeps its empty address list and each link fills
    // in its own.
    MdnsPublishedService out = service;
    if (out.addresses.empty()) out.addresses = {link.iface.address};
    return out;
}

// Sends out of the link's interface, from its address; no route is needed.
void send_on(const MdnsResponder::State& s, const Link& link, const std::vector<std::uint8_t>& message) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(s.options.port);
    std::memcpy(&to.sin_addr.s_addr, s.options.group.data(), 4);
    iovec data{const_cast<std::uint8_t*>(message.data()), message.size()};
    // The buffer is accessed through a cmsghdr pointer, so it needs that type's alignment, which a
    // plain char array does not promise.
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(in_pktinfo))> control{};
    msghdr header{};
    header.msg_name = &to;
    header.msg_namelen = sizeof to;
    header.msg_iov = &data;
    header.msg_iovlen = 1;
    header.msg_control = control.data();
    header.msg_controllen = control.size();
    cmsghdr* c = CMSG_FIRSTHDR(&header);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    // The index picks the outgoing interface, and ipi_spec_dst sets the source address of the
    // packet.
    info.ipi_ifindex = static_cast<int>(link.iface.index);
    std::memcpy(&info.ipi_spec_dst.s_addr, link.iface.address.data(), 4);
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
    // Best effort: a lost datagram is repeated by the next query.
    (void)::sendmsg(s.socket.get(), &header, MSG_NOSIGNAL);
}

void drain_wake(const MdnsResponder::State& s) {
    // One read returns the eventfd's whole count and resets it to zero, so several wake-ups are
    // cleared at once. Without it, poll would keep returning immediately.
    std::uint64_t count = 0;
    (void)!::read(s.wake.get(), &count, sizeof count);
}

// Reads every waiting datagram and notes what it asks for on the link it came in on.
void read_queries(MdnsResponder::State& s, std::vector<Link>& links) {
    std::array<std::uint8_t, MAX_MESSAGE> buffer{};
    for (int i = 0; i < 64; ++i) {  // bounded, so a flood cannot hold the loop
        iovec data{buffer.data(), buffer.size()};
        alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(in_pktinfo))> control{};
        msghdr header{};
        header.msg_iov = &data;
        header.msg_iovlen = 1;
        header.msg_control = control.data();
        header.msg_controllen = control.size();
        const ssize_t n = ::recvmsg(s.socket.get(), &header, 0);
        if (n < 0 && errno == EINTR) continue;
        // The socket is non-blocking, so this is the usual way out: nothing more is waiting. Other
        // receive errors also end the round, and poll decides when to try again.
        if (n < 0) break;
        // Stays empty when no packet information came with the datagram; the lookup below then
        // matches no link and the datagram is dropped.
        std::optional<unsigned> index;
        for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
            if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
            in_pktinfo info{};
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            index = static_cast<unsigned>(info.ipi_ifindex);
        }
        const auto link = std::ranges::find_if(links, [&](const Link& l) { return index && l.iface.index == *index; });
        if (link == links.end()) continue;  // an interface not served (yet)
        std::lock_guard lock(s.mutex);
        // Kinds are merged, so ten equal queries before the next send cost one answer. Our own
        // multicasts loop back to this socket too, but they are responses and add 0.
        if (s.service) link->pending |= mdns_kinds_asked({buffer.data(), static_cast<std::size_t>(n)}, *s.service);
    }
}

// Joins new interfaces (announcing there when a service is registered), leaves those
// gone, and announces again where an interface's address changed.
void follow_interfaces(MdnsResponder::State& s, std::vector<Link>& links, bool registered, Clock::time_point now) {
    // Without an interface callback the list is empty, and any links held are dropped.
    const auto wanted = s.options.interfaces ? s.options.interfaces() : std::vector<Ipv4Interface>{};
    // Links are matched by index, not by address, so an interface whose address changed keeps its
    // membership and is handled in the loop below.
    std::erase_if(links, [&](const Link& link) {
        const bool kept = std::ranges::any_of(wanted, [&](const Ipv4Interface& i) { return i.index == link.iface.index; });
        if (!kept) (void)set_membership(s, link.iface.index, false);  // fails when it is already gone
        return !kept;
    });
    for (const auto& iface : wanted) {
        auto link = std::ranges::find_if(links, [&](const Link& l) { return l.iface.index == iface.index; });
        if (link == links.end()) {
            // Joining comes before the link is added, so a listed link is one whose join
            // succeeded.
            if (!set_membership(s, iface.index, true)) continue;  // tried again at the next check
            links.push_back(Link{iface});
            link = std::prev(links.end());
        } else if (link->iface.address == iface.address) {
            continue;
        }
        link->iface = iface;
        // With no service yet there is nothing to announce; run_responder sets the count on every
        // link once one is registered. At least one announcement is made even if the option is 0
        // or less.
        link->announcements_left = registered ? std::max(s.options.announcements, 1) : 0;
        link->next_announce = now;
        // Dated back by a full interval, so the first answer on this link is not held up by the
        // repeat limit.
        link->last_sent = now - s.options.min_repeat_interval;
    }
}

std::chrono::milliseconds until(Clock::time_point then, Clock::time_point now) {
    // Rounds up: a deadline 0.4 ms away gives 1 ms, where rounding down would give 0 and make poll
    // spin until it is reached. A deadline already past gives 0.
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(then - now), std::chrono::milliseconds(0));
}

void run_responder(MdnsResponder::State& s) {
    std::vector<Link> links;
    bool registered = false;
    Clock::time_point next_check = Clock::now();
    while (!s.stop.load()) {
        const auto now = Clock::now();
        // Copied under the lock, so that building and sending messages below does not hold up
        // register_service.
        std::optional<MdnsPublishedService> service;
        {
            std::lock_guard lock(s.mutex);
            service = s.service;
        }
        // Happens once, as a registered service is never removed. It runs before the interface
        // check, so links added in this same pass are announced as well.
        if (service && !registered) {
            registered = true;
            for (auto& link : links) {
                link.announcements_left = std::max(s.options.announcements, 1);
                link.next_announce = now;
            }
        }
        if (now >= next_check) {
            follow_interfaces(s, links, registered, now);
            next_check = now + s.options.interface_recheck;
        }
        // Starts from at most 500 ms and is shortened below by each link's next deadline, so no
        // pass sleeps past work that is already known.
        auto wait = std::min(std::chrono::milliseconds(500), until(next_check, now));
        for (auto& link : links) {
            if (!service) break;
            if (link.announcements_left > 0 && now >= link.next_announce) {
                send_on(s, link, build_mdns_response(service_on(*service, link), MDNS_ALL));
                --link.announcements_left;
                link.next_announce = now + s.options.announce_interval;
                // An announcement carries every kind, so it also answers whatever was asked on
                // this link.
                link.pending = 0;
                link.last_sent = now;
            } else if (link.pending != 0 && now >= link.last_sent + s.options.min_repeat_interval) {
                send_on(s, link, build_mdns_response(service_on(*service, link), link.pending));
                link.pending = 0;
                link.last_sent = now;
            }
            if (link.announcements_left > 0) wait = std::min(wait, until(link.next_announce, now));
            if (link.pending != 0) wait = std::min(wait, until(link.last_sent + s.options.min_repeat_interval, now));
        }
        std::array<pollfd, 2> fds{{{s.socket.get(), POLLIN, 0}, {s.wake.get(), POLLIN, 0}}};
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
        // A timeout or an interrupted poll just starts the next pass, which looks at the clock and
        // the stop flag again.
        if (ready <= 0) continue;
        if (fds[1].revents & POLLIN) drain_wake(s);
        if (fds[0].revents & POLLIN) read_queries(s, links);
    }
    // Reached once stop is set. With a service registered, each link gets a goodbye with its own
    // address, so receivers can drop the records without waiting for them to expire.
    std::lock_guard lock(s.mutex);
    if (!s.service) return;
    for (const auto& link : links) {
        send_on(s, link, build_mdns_response(service_on(*s.service, link), MDNS_ALL, /*goodbye=*/true));
    }
}

}  // namespace

MdnsResponder::MdnsResponder(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::expected<std::unique_ptr<MdnsResponder>, std::string> MdnsResponder::start(MdnsResponderOptions options) {
    auto state = std::make_shared<State>();
    state->options = std::move(options);
    auto socket = open_multicast_socket(state->options);
    if (!socket) return std::unexpected("mDNS: " + socket.error());
    state->socket = std::move(*socket);
    state->wake = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!state->wake.valid()) return std::unexpected("mDNS: " + system_error_text(errno));
    // Started last, when everything the thread reads is in place; the early returns above leave no
    // thread behind. It gets a raw pointer, which stays valid because the destructor joins the
    // thread before state_ is released.
    state->thread = spawn_joinable([raw = state.get()] { run_responder(*raw); });
    return std::unique_ptr<MdnsResponder>(new MdnsResponder(std::move(state)));
}

MdnsResponder::~MdnsResponder() {
    // The flag is set before the wake-up, so the woken loop finds it; the join then waits until
    // the goodbyes are sent.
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
        // The check and the assignment share one lock, so of two concurrent calls just one
        // succeeds. The names are checked before it, without holding up the thread.
        if (state_->service) return std::unexpected("mDNS: a service is already registered");
        state_->service = std::move(*prepared);
    }
    // Wakes the thread out of poll, so the first announcement does not wait for the current sleep
    // to end.
    const std::uint64_t one = 1;
    (void)!::write(state_->wake.get(), &one, sizeof one);
    return {};
}

}  // namespace pralune::platform
