/*
 * Picks a name for this computer by asking replaceable sources in a fixed order, ending in a
 * constant so there is a result even when both sources are unset functions.
 */
#include "platform/computer_name.h"

#include <unistd.h>

#include <array>

#include "platform/environment.h"
#include "platform/unicode_text.h"
#include "platform/version.h"

namespace pralune::platform {

ComputerNameSources system_computer_name_sources() {
    return {
        read_process_env,
        []() -> std::optional<std::string> {
            std::array<char, 256> buffer{};
            // One byte less than the buffer is offered, so the last zero stays and the text is
            // terminated even if the name is cut.
            if (::gethostname(buffer.data(), buffer.size() - 1) != 0) return std::nullopt;
            return std::string(buffer.data());
        },
    };
}

std::string computer_name(const ComputerNameSources& sources) {
    for (const char* variable : {"COMPUTERNAME", "HOSTNAME"}) {
        // An empty std::function would throw when called.
        if (!sources.environment) break;
        if (auto value = sources.environment(variable); value && is_valid_utf8(*value)) {
            return std::string(trim_unicode_whitespace(*value));
        }
    }
    // HOSTNAME is a shell variable that is seldom exported, so ask the system too.
    if (sources.system_host_name) {
        if (auto value = sources.system_host_name(); value && is_valid_utf8(*value)) {
            const std::string_view trimmed = trim_unicode_whitespace(*value);
            if (!trimmed.empty()) return std::string(trimmed);
        }
    }
    return "HOST";
}

}  // namespace pralune::platform
