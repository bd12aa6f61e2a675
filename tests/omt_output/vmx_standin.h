#pragma once
// The stand-in codec for tests: where it is, what it was asked, and how to make it fail.
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/dynamic_library.h"

namespace pralune::test {

inline std::string standin_vmx_path() { return PRALUNE_BUILD_DIR "/standins/vmx/libvmx.so"; }

// Reads the stand-in's call journal. Holding the library keeps the journal alive while
// senders load and release it.
class StandinJournal {
public:
    StandinJournal() : library_(platform::DynamicLibrary::open(standin_vmx_path()).value()) {
        read_ = reinterpret_cast<const char* (*)()>(library_.symbol("standin_vmx_journal").value());
        mark_ = std::string(read_()).size();
    }
    // Every call since this journal was made, one line each.
    std::string lines() const { return std::string(read_()).substr(mark_); }

private:
    platform::DynamicLibrary library_;
    const char* (*read_)() = nullptr;
    std::size_t mark_ = 0;
};

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace pralune::test
