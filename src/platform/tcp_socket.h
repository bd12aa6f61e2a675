#pragma once
// IPv4 TCP sockets for small servers that must never block their thread: a listener on all
// interfaces and the accepted connections (close-on-exec; writes never raise SIGPIPE).
#include <array>
#include <cstddef>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "platform/unique_fd.h"

namespace pralune::platform {

using Ipv4Address = std::array<std::uint8_t, 4>;

struct Ipv4Endpoint {
    Ipv4Address address{};
    std::uint16_t port = 0;
    bool operator==(const Ipv4Endpoint&) const = default;
};

struct Ipv4EndpointHash {
    std::size_t operator()(const Ipv4Endpoint& e) const noexcept;
};

// "a.b.c.d"
std::string to_string(const Ipv4Address& address);

enum class IoStatus {
    Done,        // `bytes` were moved (at least one)
    WouldBlock,  // nothing possible now
    Closed,      // the peer ended its stream (reads) or the write took nothing
    Failed,      // any other error; the connection is unusable
};

struct IoResult {
    IoStatus status = IoStatus::Failed;
    std::size_t bytes = 0;
};

class TcpStream {
public:
    TcpStream() = default;
    explicit TcpStream(UniqueFd fd) : fd_(std::move(fd)) {}

    bool valid() const { return fd_.valid(); }
    int native_handle() const { return fd_.get(); }

    // One read into `into`; an interrupted read is repeated.
    IoResult read_some(std::span<std::uint8_t> into);
    // One write of `bytes` (may take fewer); an interrupted write is repeated.
    IoResult write_some(std::span<const std::uint8_t> bytes);

    std::expected<void, std::string> set_nodelay();
    std::expected<void, std::string> set_nonblocking();
    // TCP keep-alive: after `idle` without traffic a probe every `interval`; `probes`
    // unanswered ones end the connection, so a peer that vanished is noticed.
    std::expected<void, std::string> set_keepalive(std::chrono::seconds idle, std::chrono::seconds interval,
                                                   int probes);

private:
    UniqueFd fd_;
};

struct AcceptedConnection {
    TcpStream stream;  // already non-blocking
    Ipv4Endpoint peer;
};

class TcpListener {
public:
    // Binds 0.0.0.0:`port` (0: any free port) and listens; the text is the system's.
    static std::expected<TcpListener, std::string> open_any_interface(std::uint16_t port);

    std::expected<void, std::string> set_nonblocking();
    std::expected<std::uint16_t, std::string> local_port() const;
    // The next pending connection, or nothing when none is pending or accepting failed.
    std::optional<AcceptedConnection> accept();

private:
    explicit TcpListener(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;
};

// The local IPv4 address the system would use towards `target`, learnt by connecting a UDP
// socket (nothing is sent). Nothing when the socket cannot be made or the address read; a
// failed connect reads as 0.0.0.0.
std::optional<Ipv4Address> local_ipv4_toward(const Ipv4Endpoint& target);

}  // namespace pralune::platform
