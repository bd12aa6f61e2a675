/*
 * Loads shared libraries through dlopen and looks up their symbols, turning loader errors into
 * text. Each object owns one handle, which moves transfer and the destructor closes, so addresses
 * from symbol() must not be used after their library object is gone.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <string_view>
#include <utility>

#include "platform/environment.h"

namespace pralune::platform {
namespace {

std::string last_loader_error(const char* fallback) {
    const char* text = dlerror();
    return text != nullptr ? std::string(text) : std::string(fallback);
}

}  // namespace

// An empty entry means the current folder to the loader, and a relative one depends on it. "/a:/b"
// gives true; "/a:" gives false, because an empty entry follows the colon.
bool standard_search_skips_current_folder() {
    const auto value = read_process_env("LD_LIBRARY_PATH");
    if (!value || value->empty()) return true;  // the loader ignores an empty value
    std::string_view rest(*value);
    for (;;) {
        const std::size_t end = rest.find_first_of(":;");
        const std::string_view entry = rest.substr(0, end);
        if (entry.empty() || entry.front() != '/') return false;
        if (end == std::string_view::npos) return true;
        rest.remove_prefix(end + 1);
    }
}

std::expected<DynamicLibrary, std::string> DynamicLibrary::open(const std::string& file) {
    dlerror();
    // RTLD_NOW makes unresolved functions fail here rather than at their first call; RTLD_LOCAL
    // keeps the symbols from libraries loaded later.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return std::unexpected(last_loader_error("cannot load library"));
    return DynamicLibrary(handle);
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        if (handle_ != nullptr) dlclose(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

DynamicLibrary::~DynamicLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
}

std::expected<void*, std::string> DynamicLibrary::symbol(const char* name) const {
    // Clears any older error, so the text read after dlsym belongs to this lookup.
    dlerror();
    void* address = dlsym(handle_, name);
    // A null address is only a failure when the loader says so.
    if (address == nullptr) {
        const char* text = dlerror();
        if (text != nullptr) return std::unexpected(std::string(text));
        return std::unexpected(std::string(name) + ": symbol has a null address");
    }
    return address;
}

}  // namespace pralune::platform
