#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <utility>

namespace pralune::platform {
namespace {

std::string last_loader_error(const char* fallback) {
    const char* text = dlerror();
    return text != nullptr ? std::string(text) : std::string(fallback);
}

}  // namespace

std::expected<DynamicLibrary, std::string> DynamicLibrary::open(const std::string& file) {
    dlerror();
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
