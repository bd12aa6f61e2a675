// Entry point of libpralune_window.so, the window program the executable loads on its
// window path. Everything else it uses (controller, outputs, platform...) resolves against
// the executable, so the process keeps one copy of each piece of shared state.
#include <type_traits>

#include "platform/window_entry.h"
#include "ui/run_native_app.h"

extern "C" bool pralune_run_window(pralune::NativeAppFailure* failure) {
    static_assert(std::is_same_v<decltype(&pralune_run_window), pralune::platform::WindowModuleEntry>);
    auto ran = pralune::run_native_app();
    if (ran) return true;
    *failure = std::move(ran.error());
    return false;
}
