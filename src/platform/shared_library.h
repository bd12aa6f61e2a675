#pragma once
// A library file loaded at run time (dlopen) and closed when the handle goes.
#include <expected>
#include <string>
#include <utility>

namespace pralune::platform {

class SharedLibrary {
public:
    SharedLibrary() = default;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    SharedLibrary(SharedLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    ~SharedLibrary();

    // `path` with a slash is opened as it stands; a bare file name goes through the
    // system's library search. The error is the loader's text.
    static std::expected<SharedLibrary, std::string> open(const std::string& path);
    // The address of `name`, or the loader's text.
    std::expected<void*, std::string> symbol(const char* name) const;

    bool loaded() const { return handle_ != nullptr; }

private:
    void* handle_ = nullptr;
};

}  // namespace pralune::platform
