#pragma once
#include <functional>
#include <optional>
#include <string>

namespace pralune::platform {

// Reads an environment variable; nothing when it is unset.
using EnvReader = std::function<std::optional<std::string>(const char* name)>;

// The process environment.
std::optional<std::string> read_process_env(const char* name);

// The user's preferred interface language tag: the first non-empty of LANGUAGE (its first
// colon-separated item), LC_ALL, LC_MESSAGES and LANG. Nothing when all are empty.
std::optional<std::string> preferred_ui_language(const EnvReader& env = read_process_env);

}  // namespace pralune::platform
