#pragma once
// The one reader of the process environment. Code that a test must run against another
// environment takes an EnvReader; read_process_env is the real one.
#include <functional>
#include <optional>
#include <string>

namespace pralune::platform {

// Reads an environment variable; nothing when it is unset.
using EnvReader = std::function<std::optional<std::string>(const char* name)>;

// The process environment.
std::optional<std::string> read_process_env(const char* name);

}  // namespace pralune::platform
