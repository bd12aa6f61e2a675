#pragma once
// The interactive program's log: records go to standard error.
#include "platform/log.h"

namespace pralune::cli {

// Level filter from a PRALUNE_LOG value ("trace", "debug", "info", "warn", "error",
// "critical", "off"); unset or unknown lets only errors through.
platform::LogLevel log_level_from(const char* value);

// Makes a standard-error log the default one, filtered by PRALUNE_LOG.
void start_logger();

}  // namespace pralune::cli
