#include "cli/logger.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string>

#include "platform/environment.h"

namespace pralune::cli {

spdlog::level::level_enum log_level_from(const char* value) {
    if (value == nullptr) return spdlog::level::err;
    const std::string name(value);
    const auto level = spdlog::level::from_str(name);
    // from_str answers "off" for names it does not know.
    if (level == spdlog::level::off && name != "off") return spdlog::level::err;
    return level;
}

void start_logger() {
    // Built outside the registry so that a second start replaces the logger instead of throwing.
    auto logger = std::make_shared<spdlog::logger>("pralune", std::make_shared<spdlog::sinks::stderr_sink_mt>());
    const auto level = platform::read_process_env("PRALUNE_LOG");
    logger->set_level(log_level_from(level ? level->c_str() : nullptr));
    spdlog::set_default_logger(std::move(logger));
}

}  // namespace pralune::cli
