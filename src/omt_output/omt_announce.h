#pragma once
// The multicast DNS announcement of one OMT sender.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/computer_name.h"
#include "platform/mdns_responder.h"

namespace pralune {

inline constexpr const char* OMT_SERVICE_TYPE = "_omt._tcp.local.";

// Starts an announcer (the real responder, or a fake in tests); nothing on failure.
using OmtAnnouncerFactory = std::function<std::unique_ptr<platform::MdnsAnnouncer>()>;
OmtAnnouncerFactory omt_system_announcer_factory();

struct OmtServiceNames {
    std::string instance_name;  // "{computer} ({sender})", at most 63 bytes
    std::string host_name;      // the computer name ending in ".local."
    bool shortened = false;     // the sender name (or, failing that, the whole) was cut to fit
};
// A DNS label holds at most 63 bytes: a longer instance name loses the end of its sender
// name, cut at a character boundary (the whole name is cut when the computer name alone
// leaves no room). The feed keeps its full name everywhere else.
OmtServiceNames omt_service_names(const std::string& computer_name, const std::string& sender_name);

struct OmtAnnounceSources {
    OmtAnnouncerFactory announcer = omt_system_announcer_factory();
    platform::ComputerNameSources computer_name = platform::system_computer_name_sources();
};

// Builds the service record and registers it; the handle keeps the announcement alive.
// The record names no address: each interface is answered with its own, so no receiver is
// sent to an address it cannot reach (a loopback address above all).
// Nothing when the announcer cannot start or refuses the record.
std::unique_ptr<platform::MdnsAnnouncer> omt_announce_service(const std::string& sender_name, std::uint16_t port,
                                                              const OmtAnnounceSources& sources = {});

}  // namespace pralune
