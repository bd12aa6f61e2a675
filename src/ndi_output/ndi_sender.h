#pragma once
// An NDI video source: a worker thread sends the shared slot's picture at the feed's
// frame rate and writes the tally back; the UI thread writes whole pictures into the slot.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "controller/pen_stroke.h"
#include "outputs/feed_sender.h"
#include "render_engine/page_image.h"

namespace pralune {

struct NdiSenderConfig {
    std::string name;         // NDI source name shown to receivers (cut at a NUL character)
    std::uint32_t width = 0;  // as asked; normalised by start and configure
    std::uint32_t height = 0;
    std::uint32_t fps = 0;
};

// The sender's waits. Tests make them long, so that only a sender that waits one out
// when it should not reaches a test's deadline.
struct NdiSenderTimes {
    std::chrono::milliseconds start_wait{2000};  // for the worker's runtime sender
    // Between repeats of an unchanged picture; nothing: one frame period.
    std::optional<std::chrono::nanoseconds> repeat_period;
};

// The picture shared by the UI thread and one NDI worker.
struct NdiFrameSlot {
    std::mutex mutex;
    // Notified after every picture write and on stop: the worker sends a new picture at
    // once instead of at its next tick.
    std::condition_variable changed;
    // Everything below is guarded by `mutex`.
    std::uint32_t width = 2;            // normalised: even, at least 2
    std::uint32_t height = 2;           // normalised: at least 2
    std::uint32_t fps = 1;              // 1..120
    std::vector<std::uint8_t> pixels;   // width * height pixels, bytes B, G, R, 255
    std::uint64_t generation = 0;       // bumped on every picture write
    bool on_program = false;            // last tally the runtime reported (worker writes)
    bool on_preview = false;
};

// The tally pair (on program, on preview), as the feed driver keeps it.
using NdiTally = FeedTally;

class NdiSender {
public:
    // Starts the runtime once per process, then a worker that creates the runtime's
    // sender. Waits up to `times.start_wait` for it; on failure nothing is left running.
    static std::expected<NdiSender, std::string> start(NdiSenderConfig config, NdiSenderTimes times = {});

    NdiSender(NdiSender&& other) noexcept = default;
    NdiSender& operator=(NdiSender&& other) noexcept;
    NdiSender(const NdiSender&) = delete;
    NdiSender& operator=(const NdiSender&) = delete;
    // Stops the worker and waits for it (up to one frame period plus one send).
    ~NdiSender();

    // New size and frame rate (the name is ignored); a new size starts opaque black.
    std::expected<void, std::string> configure(const NdiSenderConfig& config);
    // Fills the picture white (true) or black (false).
    std::expected<void, std::string> send_solid(bool white);
    // Fits the page into the picture and burns in the pen strokes and the laser dot.
    std::expected<void, std::string> send_frame(const PageImage& page, std::span<const PenStroke> strokes,
                                                std::optional<SlidePoint> laser);
    // The last tally the runtime reported; (false, false) until it reports one.
    NdiTally tally() const;

    // The shared slot, for reading its state.
    const std::shared_ptr<NdiFrameSlot>& slot() const { return slot_; }

private:
    NdiSender(std::shared_ptr<NdiFrameSlot> slot, std::shared_ptr<std::atomic<bool>> stop, std::thread worker);
    void stop_and_join();

    std::shared_ptr<NdiFrameSlot> slot_;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::thread worker_;
    // The picture send_frame last swapped out, rebuilt into by the next one (UI thread only).
    std::vector<std::uint8_t> spare_;
};

}  // namespace pralune
