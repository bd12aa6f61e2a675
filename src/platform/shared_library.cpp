/*
 * Wraps a dlopen handle in a move-only owner, so that one object at a time is responsible for
 * closing it. The calls that can fail first clear the loader's pending error, so the text they
 * return belongs to their own failure.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace pralune::platform {
namespace {

std::string loader_text(const char* what) {
    // dlerror clears its message as it returns it, so it is called once and the pointer kept.
    const char* text = ::dlerror();
    if (text == nullptr) return std::string(what) + " failed, but system did not report the error";
    return text;
}

}  // namespace

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        if (handle_ != nullptr) ::dlclose(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

SharedLibrary::~SharedLibrary() {
    if (handle_ != nullptr) ::dlclose(handle_);
}

std::expected<SharedLibrary, std::string> SharedLibrary::open(const std::string& path) {
    ::dlerror();
    SharedLibrary library;
    library.handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library.handle_ == nullptr) return std::unexpected(loader_text("dlopen"));
    return library;
}

std::expected<void*, std::string> SharedLibrary::symbol(const char* name) const {
    ::dlerror();
    void* address = ::dlsym(handle_, name);
    // A symbol whose address really is null counts as a failure too.
    if (address == nullptr) return std::unexpected(loader_text("dlsym"));
    return address;
}

}  // namespace pralune::platform
