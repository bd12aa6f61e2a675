#pragma once
// The stand-in NDI runtime as the tests see it: points the program at it and reads back
// what it was handed.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"
#include "standins/ndi/standin_ndi_probe.h"

namespace pralune::test {

class NdiStandin {
public:
    // The stand-in, loaded once; the program's runtime search is pointed at it.
    static NdiStandin& get();
    static std::string path();

    void reset() const { reset_(); }
    StandinNdiCounts counts() const;
    bool last_create(StandinNdiCreate& out) const { return last_create_(&out); }
    std::vector<StandinNdiFrame> recent_frames(std::size_t most) const;
    void set_tally(bool on_program, bool on_preview) const { set_tally_(on_program, on_preview); }
    void hold_creation(bool hold) const { hold_creation_(hold); }

    // Waits until the newest frame and its pixels satisfy `accept`; false on timeout.
    bool wait_for_frame(const std::function<bool(const StandinNdiFrame&, const std::vector<std::uint8_t>&)>& accept,
                        std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) const;

private:
    explicit NdiStandin(platform::DynamicLibrary library);

    platform::DynamicLibrary library_;
    StandinNdiResetFn reset_;
    StandinNdiCountsFn counts_;
    StandinNdiLastCreateFn last_create_;
    StandinNdiLastFrameFn last_frame_;
    StandinNdiRecentFramesFn recent_frames_;
    StandinNdiSetTallyFn set_tally_;
    StandinNdiHoldCreationFn hold_creation_;
};

// Every pixel of `pixels` is the bytes b, g, r, a.
bool all_pixels_are(const std::vector<std::uint8_t>& pixels, std::uint8_t b, std::uint8_t g, std::uint8_t r,
                    std::uint8_t a);

}  // namespace pralune::test
