#pragma once
#include <optional>
#include <string>

#include "platform/environment.h"

namespace pralune::platform {

// The user's preferred interface language tag: the first non-empty of LANGUAGE (its first
// colon-separated item), LC_ALL, LC_MESSAGES and LANG. Nothing when all are empty.
std::optional<std::string> preferred_ui_language(const EnvReader& env = read_process_env);

}  // namespace pralune::platform
