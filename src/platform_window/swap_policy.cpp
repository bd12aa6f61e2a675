/*
 * Turns a refresh rate into the time between two refreshes.
 */
#include "platform_window/swap_policy.h"

namespace pralune::platform {

// 50 Hz gives 20 ms.
std::chrono::steady_clock::duration refresh_period(int hz) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / (hz > 0 ? hz : 60)));
}

}  // namespace pralune::platform
