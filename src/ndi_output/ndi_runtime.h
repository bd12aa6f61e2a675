#pragma once
// The NDI runtime, loaded and started once per process.
#include <expected>
#include <string>
#include <vector>

#include "ndi_output/ndi_runtime_records.h"

namespace pralune {

// The runtime's file name on this system.
inline constexpr const char* kNdiRuntimeFile = "libndi.so.6";

// Where the runtime is looked for, in order: the system's standard library search, then
// beside the program.
std::vector<std::string> default_ndi_runtime_files();

// Replaces the places the runtime is looked for (tests point it at a stand-in). Only a
// call before the first runtime start has an effect.
void set_ndi_runtime_files(std::vector<std::string> files);

// Loads the runtime and starts it, once per process: the first caller does the work, a
// caller arriving meanwhile waits, later callers only read the stored outcome. The
// runtime is never shut down or unloaded.
void ndi_runtime_init();

// The stored outcome of the runtime start (runs it first when it has not run yet): the
// entry points, or the error text every start then returns.
const std::expected<NdiRuntimeApi, std::string>& ndi_runtime_result();

}  // namespace pralune
