/*
 * Wraps the IPv4 socket calls so that callers see endpoints, status values and error texts instead
 * of sockaddr structures and errno. A listener is opened, switched to non-blocking by its owner,
 * and then polled through accept, which hands out streams that are non-blocking from the start.
 * Reads and writes make one successful transfer at most and report through IoResult, so a caller
 * must carry on with the remaining bytes itself.
 */
#include "platform/tcp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "platform/error_text.h"

namespace pralune::platform {
namespace {

// The address bytes are already in network order, first octet first, so they are copied unchanged;
// only the port needs converting.
sockaddr_in to_sockaddr(const Ipv4Endpoint& e) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(e.port);
    std::memcpy(&sa.sin_addr.s_addr, e.address.data(), 4);
    return sa;
}

Ipv4Endpoint from_sockaddr(const sockaddr_in& sa) {
    Ipv4Endpoint e;
    std::memcpy(e.address.data(), &sa.sin_addr.s_addr, 4);
    e.port = ntohs(sa.sin_port);
    return e;
}

std::expected<void, std::string> make_nonblocking(int fd) {
    // The current flags are read first because F_SETFL replaces the whole set, and writing
    // O_NONBLOCK alone would drop the others.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        return std::unexpected(system_error_text(errno));
    }
    return {};
}

IoStatus status_of_errno(int error_number) {
    return (error_number == EAGAIN || error_number == EWOULDBLOCK) ? IoStatus::WouldBlock : IoStatus::Failed;
}

}  // namespace

std::size_t Ipv4EndpointHash::operator()(const Ipv4Endpoint& e) const noexcept {
    std::uint64_t key = 0;
    for (auto b : e.address) key = (key << 8) | b;
    key = (key << 16) | e.port;
    return std::hash<std::uint64_t>{}(key);
}

std::string to_string(const Ipv4Address& a) {
    return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
           std::to_string(a[3]);
}

IoResult TcpStream::read_some(std::span<std::uint8_t> into) {
    for (;;) {
        const ssize_t n = ::recv(fd_.get(), into.data(), into.size(), 0);
        if (n > 0) return {IoStatus::Done, static_cast<std::size_t>(n)};
        // recv returns 0 at the end of the peer's stream, but also for an empty span, so `into`
        // needs room for at least one byte to make Closed meaningful.
        if (n == 0) return {IoStatus::Closed, 0};
        if (errno == EINTR) continue;
        return {status_of_errno(errno), 0};
    }
}

IoResult TcpStream::write_some(std::span<const std::uint8_t> bytes) {
    for (;;) {
        // With MSG_NOSIGNAL, writing to a connection the peer has closed comes back as EPIPE, and
        // so as Failed, instead of a signal that would by default end the process.
        const ssize_t n = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) return {IoStatus::Done, static_cast<std::size_t>(n)};
        if (n == 0) return {IoStatus::Closed, 0};
        if (errno == EINTR) continue;
        return {status_of_errno(errno), 0};
    }
}

// Turns off Nagle's algorithm, so small writes go out without waiting for earlier data to be
// acknowledged.
std::expected<void, std::string> TcpStream::set_nodelay() {
    const int on = 1;
    if (::setsockopt(fd_.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) < 0) {
        return std::unexpected(system_error_text(errno));
    }
    return {};
}

// With idle 60 s, interval 10 s and 3 probes, a silent peer is given up after about 90 s. The
// options are set one after another, so a failure can leave the earlier ones in force.
std::expected<void, std::string> TcpStream::set_keepalive(std::chrono::seconds idle, std::chrono::seconds interval,
                                                          int probes) {
    const int on = 1;
    const int idle_s = static_cast<int>(idle.count());
    const int interval_s = static_cast<int>(interval.count());
    if (::setsockopt(fd_.get(), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) < 0 ||
        ::setsockopt(fd_.get(), IPPROTO_TCP, TCP_KEEPIDLE, &idle_s, sizeof idle_s) < 0 ||
        ::setsockopt(fd_.get(), IPPROTO_TCP, TCP_KEEPINTVL, &interval_s, sizeof interval_s) < 0 ||
        ::setsockopt(fd_.get(), IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes) < 0) {
        return std::unexpected(system_error_text(errno));
    }
    return {};
}

std::expected<void, std::string> TcpStream::set_nonblocking() { return make_nonblocking(fd_.get()); }

std::expected<TcpListener, std::string> TcpListener::open_any_interface(std::uint16_t port) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) return std::unexpected(system_error_text(errno));
    // Lets a restarted feed bind its port again while old connections linger in TIME_WAIT;
    // a port held by a live listener still fails.
    const int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in sa = to_sockaddr({{0, 0, 0, 0}, port});
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) < 0 ||
        ::listen(fd.get(), SOMAXCONN) < 0) {
        return std::unexpected(system_error_text(errno));
    }
    return TcpListener(std::move(fd));
}

std::expected<void, std::string> TcpListener::set_nonblocking() { return make_nonblocking(fd_.get()); }

// Asks the system rather than remembering the requested port, because a listener opened with port
// 0 learns its real number only from the bind.
std::expected<std::uint16_t, std::string> TcpListener::local_port() const {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&sa), &len) < 0) {
        return std::unexpected(system_error_text(errno));
    }
    return ntohs(sa.sin_port);
}

std::optional<AcceptedConnection> TcpListener::accept() {
    for (;;) {
        sockaddr_in sa{};
        socklen_t len = sizeof sa;
        // SOCK_NONBLOCK applies to the new connection alone. Unless set_nonblocking was called on
        // the listener, this call waits until a connection arrives.
        const int fd = ::accept4(fd_.get(), reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) return AcceptedConnection{TcpStream(UniqueFd(fd)), from_sockaddr(sa)};
        if (errno == EINTR) continue;
        return std::nullopt;
    }
}

std::optional<Ipv4Address> local_ipv4_toward(const Ipv4Endpoint& target) {
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) return std::nullopt;
    const sockaddr_in any = to_sockaddr({{0, 0, 0, 0}, 0});
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) < 0) return std::nullopt;
    // A UDP connect only picks the route and the source address; no datagram leaves.
    const sockaddr_in to = to_sockaddr(target);
    (void)::connect(fd.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to);
    // After the connect, the socket's own address is the source address the system chose for that
    // route.
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&local), &len) < 0) return std::nullopt;
    return from_sockaddr(local).address;
}

}  // namespace pralune::platform
