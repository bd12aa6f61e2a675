// The NDI sender repeating an unchanged picture at its frame rate (stand-in runtime),
// 1920 x 1080: frames a second, and the gap between sends, median and worst.
//
//   build/bench/ndi_repeats [--seconds N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "ndi_output/ndi_runtime.h"
#include "ndi_output/ndi_sender.h"
#include "platform/dynamic_library.h"
#include "standins/ndi/standin_ndi_probe.h"

namespace pralune {
namespace {

int run(int seconds) {
    const std::string ndi_file = PRALUNE_BUILD_DIR "/standins/ndi/libndi.so.6";
    set_ndi_runtime_files({ndi_file});
    // The probe loads the same file the sender is pointed at: a process shares a library's globals
    // between loads, so these functions see the sender's frames.
    auto probe = platform::DynamicLibrary::open(ndi_file);
    if (!probe) {
        std::fprintf(stderr, "%s\n", probe.error().c_str());
        return 1;
    }
    const auto reset = reinterpret_cast<StandinNdiResetFn>(probe->symbol("standin_ndi_reset").value());
    const auto recent = reinterpret_cast<StandinNdiRecentFramesFn>(probe->symbol("standin_ndi_recent_frames").value());

    std::printf("NDI repeats of an unchanged 1920 x 1080 picture over %d s\n", seconds);
    std::printf("%5s | %9s | %10s %10s\n", "fps", "frames/s", "median ms", "worst ms");
    for (std::uint32_t fps : {30u, 60u}) {
        // Without this the 60 fps round could also read frames left from the 30 fps round.
        reset();
        {
            auto sender = NdiSender::start({"Pralune (bench)", 1920, 1080, fps});
            if (!sender) {
                std::fprintf(stderr, "%s\n", sender.error().c_str());
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
        }
        // The stand-in keeps the newest 512.
        std::vector<StandinNdiFrame> frames(512);
        // At 60 fps 512 frames span about 8.5 s, so a longer run is judged by its tail alone.
        frames.resize(recent(frames.data(), frames.size()));
        if (frames.size() < 3) {
            std::fprintf(stderr, "only %zu frames came\n", frames.size());
            return 1;
        }
        std::vector<double> gaps_ms;
        for (std::size_t i = 1; i < frames.size(); ++i) {
            gaps_ms.push_back(static_cast<double>(frames[i].received_ns - frames[i - 1].received_ns) / 1e6);
        }
        // Gaps, not frames, are divided by the span: 151 frames over 5 s are 150 gaps, so 30.00 a
        // second.
        const double span_s = static_cast<double>(frames.back().received_ns - frames.front().received_ns) / 1e9;
        std::sort(gaps_ms.begin(), gaps_ms.end());
        std::printf("%5u | %9.2f | %10.2f %10.2f\n", fps, static_cast<double>(gaps_ms.size()) / span_s,
                    gaps_ms[gaps_ms.size() / 2], gaps_ms.back());
    }
    return 0;
}

}  // namespace
}  // namespace pralune

int main(int argc, char** argv) {
    int seconds = 5;
    for (int i = 1; i + 1 < argc; ++i) {
        // A word that is no number makes atoi give 0, which is raised to 1 second.
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(1, std::atoi(argv[++i]));
    }
    return pralune::run(seconds);
}
