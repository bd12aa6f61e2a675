#pragma once
#include <atomic>
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "ndi_output/ndi_runtime_records.h"
#include "ndi_output/ndi_sender.h"
#include "platform/channel.h"

namespace pralune {

// What a worker tells the waiting start: its runtime sender exists, or why not.
using NdiStartResult = std::expected<void, std::string>;

// The body of one NDI sender's thread: creates the runtime sender, reports on the
// handshake, then once per frame period, and at once after a new picture is written,
// polls the tally and sends the slot's picture until `stop` is set; destroys the runtime
// sender at the end. `repeat_period`, when given, replaces the frame period.
void ndi_worker(Sender<NdiStartResult> handshake, std::string name, std::shared_ptr<std::atomic<bool>> stop,
                std::shared_ptr<NdiFrameSlot> slot, const NdiRuntimeApi& api,
                std::optional<std::chrono::nanoseconds> repeat_period);

}  // namespace pralune
