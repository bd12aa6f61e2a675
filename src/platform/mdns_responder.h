#pragma once
// The program's own multicast DNS responder: publishes one DNS-SD service on the local
// network and answers queries for it from its own thread until it is dropped, when it
// says goodbye (the same records with time-to-live 0).
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "platform/mdns_records.h"
#include "platform/tcp_socket.h"

namespace pralune::platform {

// What a sender needs of an announcer; tests put a fake in its place.
class MdnsAnnouncer {
public:
    virtual ~MdnsAnnouncer() = default;
    // Checks and publishes `record`; one record per announcer.
    virtual std::expected<void, std::string> register_service(const MdnsServiceRecord& record) = 0;
};

struct MdnsResponderOptions {
    Ipv4Address group{224, 0, 0, 251};
    std::uint16_t port = 5353;
    // Announcements after registering, this far apart (RFC 6762 section 8.3).
    int announcements = 2;
    std::chrono::milliseconds announce_interval{1000};
    // A record is multicast at most this often; answers due sooner wait, they are not lost.
    std::chrono::milliseconds min_repeat_interval{1000};
};

class MdnsResponder final : public MdnsAnnouncer {
public:
    // Opens the multicast socket and starts the responder thread.
    static std::expected<std::unique_ptr<MdnsResponder>, std::string> start(MdnsResponderOptions options = {});
    ~MdnsResponder() override;

    std::expected<void, std::string> register_service(const MdnsServiceRecord& record) override;

    struct State;

private:
    explicit MdnsResponder(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace pralune::platform
