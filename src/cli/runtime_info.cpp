/*
 * Builds a small JSON description of the program and writes it to a file; the product name and
 * feature flags are constants, the version and executable path are looked up.
 */
#include "cli/runtime_info.h"

#include "cli/json_output.h"
#include "platform/process.h"
#include "platform/unicode_text.h"
#include "platform/version.h"

namespace pralune::cli {

nlohmann::json runtime_info_document(const std::optional<std::string>& exe_path) {
    nlohmann::json doc = nlohmann::json::object();
    doc["product"] = "brisquel";
    doc["version"] = std::string(version_text());
    doc["ndi"] = true;
    doc["omt"] = true;
    // JSON strings must be UTF-8, but a Linux path may hold other bytes.
    if (exe_path && platform::is_valid_utf8(*exe_path)) {
        doc["exe"] = *exe_path;
    } else {
        doc["exe"] = nullptr;
    }
    return doc;
}

int run_runtime_info_mode(const std::vector<std::string>& args) {
    const nlohmann::json doc = runtime_info_document(platform::self_exe_path());
    if (args.size() < 3) return 2;
    return write_json_document(args[2], doc) ? 0 : 2;
}

}  // namespace pralune::cli
