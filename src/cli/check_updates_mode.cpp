#include "cli/check_updates_mode.h"

#include "cli/json_output.h"
#include "platform/version.h"
#include "update/update_fetch.h"

namespace pralune::cli {

std::optional<nlohmann::json> check_updates_document(const update::UpdateStatus& status) {
    nlohmann::json doc = nlohmann::json::object();
    if (const update::Release* release = status.newer_release()) {
        doc["available"] = release->version;
    } else if (status.is_up_to_date()) {
        doc["available"] = nullptr;
    } else {
        return std::nullopt;
    }
    doc["current"] = std::string(version_text());
    doc["result"] = "PASS";
    return doc;
}

int finish_update_check(const std::vector<std::string>& args, Receiver<update::UpdateStatus> receiver,
                        std::chrono::nanoseconds wait) {
    std::optional<nlohmann::json> doc;
    if (auto status = receiver.recv_for(wait)) doc = check_updates_document(*status);
    // A status arriving later is dropped by the check's thread; a client still running is
    // killed by it, and that has to happen before this process ends.
    (void)receiver.abandon_for(UPDATE_CHECK_RELEASE_WAIT);
    if (!doc || args.size() < 3) return 1;
    return write_json_document(args[2], *doc) ? 0 : 1;
}

int run_check_updates_mode(const std::vector<std::string>& args) {
    return finish_update_check(args, update::start_update_check(), UPDATE_CHECK_WAIT);
}

}  // namespace pralune::cli
