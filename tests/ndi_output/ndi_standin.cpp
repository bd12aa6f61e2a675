/*
 * Loads a library that poses as the NDI runtime and reads back, through its exported functions,
 * what it was handed. get() first points the program's runtime search at path() and then opens
 * that same path, and the constructor looks up the functions by name. The methods then call
 * through the stored pointers, so the state they read, reset or steer lives in the library and not
 * in NdiStandin.
 */
#include "ndi_standin.h"

#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "ndi_output/ndi_runtime.h"

namespace pralune::test {
namespace {

template <class Fn>
Fn resolve(const platform::DynamicLibrary& library, const char* name) {
    auto address = library.symbol(name);
    // Throwing here means a constructed NdiStandin has every pointer set. The cast below cannot
    // check that Fn matches the function's real signature.
    if (!address) throw std::runtime_error("stand-in NDI runtime lacks " + std::string(name));
    return reinterpret_cast<Fn>(*address);
}

}  // namespace

std::string NdiStandin::path() { return std::string(PRALUNE_BUILD_DIR) + "/standins/ndi/libndi.so.6"; }

NdiStandin& NdiStandin::get() {
    // If the lambda throws, the static stays uninitialised and the next get() runs it again.
    static NdiStandin standin = [] {
        set_ndi_runtime_files({path()});
        auto library = platform::DynamicLibrary::open(path());
        if (!library) throw std::runtime_error("cannot load the stand-in NDI runtime: " + library.error());
        return NdiStandin(std::move(*library));
    }();
    return standin;
}

// library_ is declared before the pointers, so it is already initialised when the resolve() calls
// read it; moving it down in the class would break them.
NdiStandin::NdiStandin(platform::DynamicLibrary library)
    : library_(std::move(library)),
      reset_(resolve<StandinNdiResetFn>(library_, "standin_ndi_reset")),
      counts_(resolve<StandinNdiCountsFn>(library_, "standin_ndi_counts")),
      last_create_(resolve<StandinNdiLastCreateFn>(library_, "standin_ndi_last_create")),
      last_frame_(resolve<StandinNdiLastFrameFn>(library_, "standin_ndi_last_frame")),
      recent_frames_(resolve<StandinNdiRecentFramesFn>(library_, "standin_ndi_recent_frames")),
      set_tally_(resolve<StandinNdiSetTallyFn>(library_, "standin_ndi_set_tally")),
      hold_creation_(resolve<StandinNdiHoldCreationFn>(library_, "standin_ndi_hold_creation")) {}

StandinNdiCounts NdiStandin::counts() const {
    StandinNdiCounts c{};
    counts_(&c);
    return c;
}

std::vector<StandinNdiFrame> NdiStandin::recent_frames(std::size_t most) const {
    std::vector<StandinNdiFrame> frames(most);
    // The vector shrinks to the returned count: a return of 2 for `most` = 5 leaves two elements.
    frames.resize(recent_frames_(frames.data(), most));
    return frames;
}

bool NdiStandin::wait_for_frame(
    const std::function<bool(const StandinNdiFrame&, const std::vector<std::uint8_t>&)>& accept,
    std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<std::uint8_t> pixels(std::size_t{16} << 20);
    // The test comes after the body, so even a zero timeout checks once. `accept` can see the same
    // frame repeatedly.
    do {
        StandinNdiFrame frame{};
        if (counts().frames > 0) {
            std::vector<std::uint8_t> got(pixels.begin(), pixels.begin() + last_frame_(&frame, pixels.data(), pixels.size()));
            if (accept(frame, got)) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

bool all_pixels_are(const std::vector<std::uint8_t>& pixels, std::uint8_t b, std::uint8_t g, std::uint8_t r,
                    std::uint8_t a) {
    // No pixels counts as a mismatch, and a size such as 6 is refused so that i + 3 stays in
    // range.
    if (pixels.empty() || pixels.size() % 4 != 0) return false;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        if (pixels[i] != b || pixels[i + 1] != g || pixels[i + 2] != r || pixels[i + 3] != a) return false;
    }
    return true;
}

}  // namespace pralune::test
