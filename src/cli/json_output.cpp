#include "cli/json_output.h"

#include "platform/whole_file.h"

namespace pralune::cli {

std::string compact_json(const nlohmann::json& document) {
    // Every text put into a report is checked UTF-8 already; `replace` only keeps a
    // stray byte from throwing out of the mode.
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool write_json_document(const std::string& path, const nlohmann::json& document) {
    return platform::write_whole_file(path, compact_json(document)).has_value();
}

}  // namespace pralune::cli
