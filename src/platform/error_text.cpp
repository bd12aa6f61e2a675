/*
 * Turns an errno value into text through the standard system category.
 */
#include "platform/error_text.h"

#include <system_error>

namespace pralune::platform {

std::string system_error_text(int error_number) { return std::system_category().message(error_number); }

}  // namespace pralune::platform
