#pragma once
// Which picture each live texture name holds, for telling whether a frame draws what its
// window shows: plain code, kept by the renderer. A GL driver may hand a freed name out again
// for another picture; that picture gets a generation of its own, never the deleted one's.
#include <cstdint>
#include <unordered_map>

namespace pralune::platform {

class TextureGenerations {
public:
    // A new picture under `name`.
    std::uint64_t fresh(std::uintptr_t name) { return live_[name] = ++last_; }
    // The picture `name` holds; a name none of the renderer's textures had (the GUI back end's
    // font texture) counts as a new picture until it is freed.
    std::uint64_t of(std::uintptr_t name) {
        const auto found = live_.find(name);
        return found == live_.end() ? fresh(name) : found->second;
    }
    // The name was freed: only live names are kept.
    void forget(std::uintptr_t name) { live_.erase(name); }
    std::size_t live() const { return live_.size(); }

private:
    std::unordered_map<std::uintptr_t, std::uint64_t> live_;
    std::uint64_t last_ = 0;
};

}  // namespace pralune::platform
