/*
 * Announces an OMT sender over multicast DNS. omt_announce_service obtains an announcer from the
 * given factory, has omt_service_names build names that fit a DNS label, and registers one service
 * record with them. The names depend only on the two strings passed in, so the fitting rules need
 * no network. The announcer it returns owns the announcement; a null result means that nothing was
 * announced.
 */
#include "omt_output/omt_announce.h"

#include "platform/dns_packet.h"
#include "platform/log.h"
#include "platform/unicode_text.h"

namespace pralune {
namespace {

// Folds only A to Z, whatever the locale, so the bytes of multi-byte UTF-8 characters are compared
// unchanged.
bool ends_with_ascii_nocase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    text.remove_prefix(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        if (lower(text[i]) != lower(suffix[i])) return false;
    }
    return true;
}

}  // namespace

OmtAnnouncerFactory omt_system_announcer_factory() {
    return []() -> std::unique_ptr<platform::MdnsAnnouncer> {
        auto responder = platform::MdnsResponder::start();
        if (!responder) return nullptr;
        return std::move(*responder);
    };
}

OmtServiceNames omt_service_names(const std::string& computer_name, const std::string& sender_name) {
    OmtServiceNames names;
    names.instance_name = computer_name + " (" + sender_name + ")";
    if (names.instance_name.size() > platform::DNS_MAX_LABEL) {
        names.shortened = true;
        const std::size_t frame = computer_name.size() + 3;  // " (" and ")"
        // With a computer name of 20 bytes and a sender name of 50, the full name takes 73 bytes;
        // the frame is 23, so 40 bytes of the sender stay and the result is exactly 63. The
        // comparison also keeps the unsigned subtraction from wrapping when the computer name is
        // too long.
        const std::string_view sender = frame < platform::DNS_MAX_LABEL
                                            ? platform::utf8_prefix(sender_name, platform::DNS_MAX_LABEL - frame)
                                            : std::string_view();
        // The sender part is also empty when its first character needs more bytes than are left;
        // the full name, still intact here, is then cut instead.
        names.instance_name = sender.empty()
                                  ? std::string(platform::utf8_prefix(names.instance_name, platform::DNS_MAX_LABEL))
                                  : computer_name + " (" + std::string(sender) + ")";
    }
    // The result must end in one ".local.": "studio" and "studio.local" both give "studio.local.",
    // and a name that already ends so keeps its own letter case.
    if (ends_with_ascii_nocase(computer_name, ".local.")) {
        names.host_name = computer_name;
    } else if (ends_with_ascii_nocase(computer_name, ".local")) {
        names.host_name = computer_name + ".";
    } else {
        names.host_name = computer_name + ".local.";
    }
    return names;
}

std::unique_ptr<platform::MdnsAnnouncer> omt_announce_service(const std::string& sender_name, std::uint16_t port,
                                                              const OmtAnnounceSources& sources) {
    // Calling an empty std::function would throw, so a missing factory counts as a failed start.
    if (!sources.announcer) return nullptr;
    auto announcer = sources.announcer();
    if (!announcer) return nullptr;
    const auto names = omt_service_names(platform::computer_name(sources.computer_name), sender_name);
    if (names.shortened) {
        platform::log_warn("[pralune::omt] the announced name is limited to 63 bytes: \"" + sender_name +
                           "\" is announced as \"" + names.instance_name + "\"");
    }
    platform::MdnsServiceRecord record;
    record.service_type = OMT_SERVICE_TYPE;
    record.instance_name = names.instance_name;
    record.host_name = names.host_name;
    record.port = port;
    if (!announcer->register_service(record)) return nullptr;
    return announcer;
}

}  // namespace pralune
