#pragma once
// The OMT worker thread: owns the codec, the listener, the receiver connections and the
// announcement; encodes offered pictures while someone is subscribed and sends the newest
// one at the frame rate.
#include <atomic>
#include <expected>
#include <memory>
#include <string>

#include "omt_output/omt_sender.h"

namespace pralune {

// The worker body; success when stopped through `stop`, else the error text.
// `spent` takes back the pixels of each frame once it is fitted; `state` is kept up to date.
std::expected<void, std::string> omt_worker(OmtSenderConfig config, const OmtSenderHooks& hooks,
                                            Receiver<OmtMessage>& frames, Sender<std::vector<std::uint32_t>>& spent,
                                            OmtWorkerState& state, const std::atomic<bool>& stop);

// What the worker thread is handed by the sender's start.
struct OmtWorkerEnds {
    Receiver<OmtMessage> frames;
    Sender<std::vector<std::uint32_t>> spent;
    std::shared_ptr<OmtWorkerState> state;
    std::shared_ptr<std::atomic<bool>> stop;
    std::shared_ptr<OmtErrorSlot> last_error;
};

// The thread entry: runs omt_worker and stores its error text in `last_error`.
void omt_worker_thread(OmtSenderConfig config, OmtSenderHooks hooks, OmtWorkerEnds ends);

}  // namespace pralune
