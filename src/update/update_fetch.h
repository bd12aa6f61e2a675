#pragma once
// One update check: the system's curl downloads the feed on a short-lived thread, and the
// outcome arrives as exactly one UpdateStatus on the check's own channel.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/channel.h"
#include "update/update_status.h"

namespace pralune::update {

// The maker's update server when BRISQUEL_UPDATE_HOST is not set.
inline constexpr std::string_view DEFAULT_UPDATE_HOST = "downloads.ostrevo.com";
// The HTTPS client when BRISQUEL_CURL is not set.
inline constexpr std::string_view DEFAULT_CURL_PATH = "/usr/bin/curl";
inline constexpr std::string_view FEED_PATH = "/updates/stable/latest.json";

struct UpdateFetchOptions {
    std::string curl_path{DEFAULT_CURL_PATH};
    std::string host{DEFAULT_UPDATE_HOST};  // host name or address, optionally ":port"
    int connect_timeout_s = 5;
    int max_time_s = 12;
    // Extra "NAME=value" entries for the client's environment (tests trust their own CA).
    std::vector<std::string> extra_env;
};

// Defaults with the settings BRISQUEL_CURL and BRISQUEL_UPDATE_HOST applied; a set variable
// is taken as it stands, even when empty.
UpdateFetchOptions update_fetch_options_from_environment();

// True for letters, digits, '-' and '.' in non-empty labels, optionally ":port" (1..65535):
// nothing the environment sets can add a user, path, query or another scheme to the URL.
bool is_valid_update_host(std::string_view host);

// "https://" + host + FEED_PATH.
std::string feed_address(std::string_view host);

// The client's whole argument vector, program first.
std::vector<std::string> update_client_argv(const UpdateFetchOptions& options);

// Runs the client to its end and maps the outcome; blocks for the client's whole run, or
// until `abandoned` answers true, which kills and reaps the client.
UpdateStatus run_update_fetch(const UpdateFetchOptions& options, const std::function<bool()>& abandoned = {});

// Thread body of a check: sends one status and releases the sending end. A receiver that
// is gone drops the status; one that goes while the client runs has the client killed.
void fetch_update_feed(Sender<UpdateStatus> sender, const UpdateFetchOptions& options);

// Starts a check on a detached thread and returns at once with the receiving end. A thread
// that cannot be started is fatal (std::terminate reaches the failure hook).
Receiver<UpdateStatus> start_update_check() noexcept;
Receiver<UpdateStatus> start_update_check(UpdateFetchOptions options) noexcept;

}  // namespace pralune::update
