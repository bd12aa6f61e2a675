#pragma once
// "--runtime-info": describes the installed program as JSON.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace pralune::cli {

// The document; "exe" is null when the program's path is unknown or not UTF-8 text.
nlohmann::json runtime_info_document(const std::optional<std::string>& exe_path);

// args[2] is the output path. 0 written; 2 when it is missing or the write failed.
int run_runtime_info_mode(const std::vector<std::string>& args);

}  // namespace pralune::cli
