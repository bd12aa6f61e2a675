#pragma once
// The program's own multicast DNS responder: publishes one DNS-SD service on the local
// network and answers queries for it from its own thread until it is dropped, when it
// says goodbye (the same records with time-to-live 0). It serves every multicast
// interface (see multicast_interfaces), follows them as they come and go, and answers on
// the interface a query came in on.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/mdns_records.h"
#include "platform/network_interfaces.h"
#include "platform/tcp_socket.h"

namespace pralune::platform {

// What a sender needs of an announcer; tests put a fake in its place.
class MdnsAnnouncer {
public:
    virtual ~MdnsAnnouncer() = default;
    // Checks and publishes `record`; one record per announcer. A record without addresses
    // is answered on each interface with that interface's own address.
    virtual std::expected<void, std::string> register_service(const MdnsServiceRecord& record) = 0;
};

struct MdnsResponderOptions {
    Ipv4Address group{224, 0, 0, 251};
    std::uint16_t port = 5353;
    // Announcements after registering, this far apart (RFC 6762 section 8.3).
    int announcements = 2;
    std::chrono::milliseconds announce_interval{1000};
    // A record is multicast at most this often per interface; answers due sooner wait,
    // they are not lost.
    std::chrono::milliseconds min_repeat_interval{1000};
    // The interfaces served, asked again this often; a new one gets the announcements.
    std::function<std::vector<Ipv4Interface>()> interfaces = [] { return multicast_interfaces(ipv4_interfaces()); };
    std::chrono::milliseconds interface_recheck{3000};
};

class MdnsResponder final : public MdnsAnnouncer {
public:
    // Opens the socket and starts the responder thread, which joins the group on each
    // interface (none yet is no failure: interfaces are followed).
    static std::expected<std::unique_ptr<MdnsResponder>, std::string> start(MdnsResponderOptions options = {});
    ~MdnsResponder() override;

    std::expected<void, std::string> register_service(const MdnsServiceRecord& record) override;

    struct State;

private:
    explicit MdnsResponder(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace pralune::platform
