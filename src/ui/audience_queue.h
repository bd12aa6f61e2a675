#pragma once
// The commands the audience window queues for the next frame of the main window, one byte
// each.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/poisonable_mutex.h"

namespace pralune::ui {

enum class AudienceCommand : std::uint8_t { Next = 0, Previous = 1, TogglePresenting = 2, ToggleLogo = 3, Close = 4 };

struct AudienceQueue {
    platform::PoisonableMutex mutex;
    std::vector<AudienceCommand> commands;  // guarded by mutex
};

using SharedAudienceQueue = std::shared_ptr<AudienceQueue>;

}  // namespace pralune::ui
