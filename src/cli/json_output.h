#pragma once
// The command-line reports: one compact JSON object with sorted keys, written whole.
#include <nlohmann/json.hpp>

#include <string>

namespace pralune::cli {

// Compact form: no spaces, no line breaks; keys in byte order (the object is a sorted map).
std::string compact_json(const nlohmann::json& document);

// Creates or truncates `path` with the compact document; false when the write failed.
bool write_json_document(const std::string& path, const nlohmann::json& document);

}  // namespace pralune::cli
