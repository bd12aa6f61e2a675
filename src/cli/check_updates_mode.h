#pragma once
// "--check-updates": one update check, reported as JSON.
#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/channel.h"
#include "update/update_status.h"

namespace pralune::cli {

// How long the mode waits for the check's one status.
inline constexpr std::chrono::seconds UPDATE_CHECK_WAIT{20};
// How long it then waits for an abandoned check to kill and reap its client.
inline constexpr std::chrono::seconds UPDATE_CHECK_RELEASE_WAIT{5};

// The document of a passing check ("available" null when up to date); nothing for a failure.
std::optional<nlohmann::json> check_updates_document(const update::UpdateStatus& status);

// Waits up to `wait` for the status on `receiver`, releases it and gives the check's thread
// up to UPDATE_CHECK_RELEASE_WAIT to let go of its end. 0 only when the check
// passed and its document was written to args[2]; 1 otherwise. Prints nothing.
int finish_update_check(const std::vector<std::string>& args, Receiver<update::UpdateStatus> receiver,
                        std::chrono::nanoseconds wait);

// Starts the check and finishes it with a 20-second wait.
int run_check_updates_mode(const std::vector<std::string>& args);

}  // namespace pralune::cli
