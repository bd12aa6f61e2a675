#pragma once
// The name this computer goes by on the local network.
#include <functional>
#include <optional>
#include <string>

#include "platform/unicode_text.h"

namespace pralune::platform {

struct ComputerNameSources {
    // Value of an environment variable, nothing when unset.
    std::function<std::optional<std::string>(const char* name)> environment;
    // The system's host name, nothing when it cannot be read.
    std::function<std::optional<std::string>()> system_host_name;
};

// The real environment and gethostname().
ComputerNameSources system_computer_name_sources();

// COMPUTERNAME, else HOSTNAME (the first one set to valid UTF-8), else the system's host
// name (when valid UTF-8 and not blank), else "HOST"; trimmed of white space, case kept.
std::string computer_name(const ComputerNameSources& sources = system_computer_name_sources());

}  // namespace pralune::platform
