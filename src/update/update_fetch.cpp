#include "update/update_fetch.h"

#include "platform/environment.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "platform/version.h"
#include "update/feed_check.h"

namespace pralune::update {
namespace {

bool is_label_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool is_valid_port(std::string_view port) {
    if (port.empty() || port.size() > 5) return false;
    unsigned value = 0;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value >= 1 && value <= 65535;
}

}  // namespace

UpdateFetchOptions update_fetch_options_from_environment() {
    UpdateFetchOptions options;
    if (auto curl = platform::read_process_env("BRISQUEL_CURL")) options.curl_path = std::move(*curl);
    if (auto host = platform::read_process_env("BRISQUEL_UPDATE_HOST")) options.host = std::move(*host);
    return options;
}

bool is_valid_update_host(std::string_view host) {
    if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
        if (!is_valid_port(host.substr(colon + 1))) return false;
        host = host.substr(0, colon);
    }
    if (host.empty()) return false;
    std::size_t label = 0;
    for (char c : host) {
        if (c == '.') {
            if (label == 0) return false;
            label = 0;
        } else if (is_label_char(c)) {
            ++label;
        } else {
            return false;
        }
    }
    return label > 0;
}

std::string feed_address(std::string_view host) { return "https://" + std::string(host) + std::string(FEED_PATH); }

std::vector<std::string> update_client_argv(const UpdateFetchOptions& options) {
    return {options.curl_path,
            "--disable",  // must stay first: no configuration file may change the request
            "--fail",
            "--silent",
            "--show-error",
            "--proto",
            "=https",
            "--connect-timeout",
            std::to_string(options.connect_timeout_s),
            "--max-time",
            std::to_string(options.max_time_s),
            "--max-filesize",
            std::to_string(MAX_FEED_BYTES),
            "--user-agent",
            "Brisquel-Update/1",
            feed_address(options.host)};
}

UpdateStatus run_update_fetch(const UpdateFetchOptions& options, const std::function<bool()>& abandoned) {
    if (!is_valid_update_host(options.host)) return UpdateStatus::failed(TEXT_CANNOT_CHECK);
    platform::SpawnOptions spawn;
    spawn.argv = update_client_argv(options);
    spawn.stdout_mode = platform::ChildOutput::Capture;
    // One byte past the limit is enough for the reader to refuse an oversized body.
    spawn.capture_limit = MAX_FEED_BYTES + 1;
    spawn.stderr_mode = platform::ChildOutput::Discard;
    spawn.extra_env = options.extra_env;
    auto child = platform::ChildProcess::spawn(spawn);
    if (!child) return UpdateStatus::failed(TEXT_CANNOT_CHECK);
    auto ended = child->wait_unless(abandoned);
    if (!ended) return UpdateStatus::failed(TEXT_CANNOT_CHECK);
    // Nobody waits for the answer any more; the client has been killed and reaped.
    if (!*ended) return UpdateStatus::failed(TEXT_CANNOT_CHECK);
    const platform::ExitStatus& status = **ended;
    // A non-zero exit and a client ended by a signal alike mean no usable answer.
    if (status.code != 0) return UpdateStatus::failed(TEXT_NO_CONNECTION);
    return parse_update_feed(child->captured_stdout(), version_text());
}

void fetch_update_feed(Sender<UpdateStatus> sender, const UpdateFetchOptions& options) {
    // A receiver that stopped waiting (the "--check-updates" wait ran out, the window closed)
    // abandons the check: its client must not outlive it.
    (void)sender.send(run_update_fetch(options, [&sender] { return sender.receiver_gone(); }));
}

Receiver<UpdateStatus> start_update_check() noexcept {
    return start_update_check(update_fetch_options_from_environment());
}

Receiver<UpdateStatus> start_update_check(UpdateFetchOptions options) noexcept {
    auto [sender, receiver] = make_channel<UpdateStatus>();
    platform::spawn_detached([sender = std::move(sender), options = std::move(options)]() mutable {
        fetch_update_feed(std::move(sender), options);
    });
    return std::move(receiver);
}

}  // namespace pralune::update
