#pragma once

#include <string>

namespace pralune::platform {

// The system's text for an errno value.
std::string system_error_text(int error_number);

}  // namespace pralune::platform
