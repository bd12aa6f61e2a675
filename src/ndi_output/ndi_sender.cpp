/*
 * Publishes pictures as an NDI source through a slot shared with a worker thread. start gets the
 * runtime, prepares a black slot, launches the worker and waits for its answer before handing out
 * an NdiSender. After that configure, send_solid and send_frame change the slot under its mutex,
 * raise the generation, unlock and notify the worker. tally reads back what the slot holds under
 * the same mutex. Stopping sets the shared flag, wakes the worker and joins it.
 */
#include "ndi_output/ndi_sender.h"

#include <chrono>
#include <system_error>
#include <utility>

#include "ndi_output/ndi_runtime.h"
#include "ndi_output/ndi_worker.h"
#include "outputs/feed_format.h"
#include "outputs/letterbox.h"
#include "outputs/pen_overlay.h"
#include "outputs/picture_pixels.h"
#include "platform/threads.h"

namespace pralune {
namespace {

constexpr const char* kLockFailed = "NDI: lock corrompido";
constexpr const char* kInvalidFrame = "NDI: frame inválido";
constexpr const char* kStartTimeout = "NDI: timeout ao iniciar sender";

// The slot lock, or nothing when the mutex cannot be taken.
std::optional<std::unique_lock<std::mutex>> lock_slot(NdiFrameSlot& slot) {
    try {
        return std::unique_lock<std::mutex>(slot.mutex);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

}  // namespace

NdiSender::NdiSender(std::shared_ptr<NdiFrameSlot> slot, std::shared_ptr<std::atomic<bool>> stop, std::thread worker)
    : slot_(std::move(slot)), stop_(std::move(stop)), worker_(std::move(worker)) {}

NdiSender& NdiSender::operator=(NdiSender&& other) noexcept {
    if (this != &other) {
        // The present worker has to be joined first, because assigning over a joinable std::thread
        // terminates the program. The moves then leave `other` with null pointers and no thread,
        // so its destructor has nothing to stop.
        stop_and_join();
        slot_ = std::move(other.slot_);
        stop_ = std::move(other.stop_);
        worker_ = std::move(other.worker_);
        spare_ = std::move(other.spare_);
    }
    return *this;
}

NdiSender::~NdiSender() { stop_and_join(); }

// May run on a moved-from or already stopped sender, since each step checks that its part is still
// there. The flag must be set before the notification, or a woken worker could find it unset and
// wait again.
void NdiSender::stop_and_join() {
    if (stop_) stop_->store(true);
    if (slot_) {
        // Taken once so that a worker between its check of `stop` and its wait sees the flag.
        { std::lock_guard lock(slot_->mutex); }
        slot_->changed.notify_all();
    }
    if (worker_.joinable()) worker_.join();
    slot_.reset();
    stop_.reset();
}

std::expected<NdiSender, std::string> NdiSender::start(NdiSenderConfig config, NdiSenderTimes times) {
    const auto& runtime = ndi_runtime_result();
    if (!runtime) return std::unexpected(runtime.error());

    const FeedFormat format = normalize_feed_format(config.width, config.height, config.fps);
    auto slot = std::make_shared<NdiFrameSlot>();
    slot->width = format.width;
    slot->height = format.height;
    slot->fps = format.fps;
    slot->pixels = opaque_black_pixels(format.width, format.height);
    auto stop = std::make_shared<std::atomic<bool>>(false);

    auto [handshake, answer] = make_bounded_channel<NdiStartResult>(1);
    std::thread worker;
    try {
        // The worker holds its own shares of the slot and the flag, and a copy of the entry
        // points, so none of them depends on this function's locals. `mutable` lets the body move
        // the captures onward.
        worker = platform::spawn_joinable(
            [handshake = std::move(handshake), name = std::move(config.name), stop, slot, api = *runtime,
             repeat_period = times.repeat_period]() mutable {
                ndi_worker(std::move(handshake), std::move(name), std::move(stop), std::move(slot), api, repeat_period);
            });
    } catch (const std::system_error& e) {
        return std::unexpected(std::string("NDI: falha ao iniciar thread do sender: ") + e.what());
    }

    auto result = answer.recv_for(times.start_wait);
    // The wait is over, so an answer that arrives later finds no receiver.
    answer.reset();
    if (result && *result) return NdiSender(std::move(slot), std::move(stop), std::move(worker));
    // Without a started sender the worker is still joined here, because destroying a joinable
    // std::thread terminates the program. After a timeout this means the call returns only when
    // the worker has ended, which can be later than start_wait.
    stop->store(true);
    worker.join();
    // A received answer carries the worker's own error; no answer at all is reported as a timeout.
    if (result) return std::unexpected(result->error());
    return std::unexpected(std::string(kStartTimeout));
}

std::expected<void, std::string> NdiSender::configure(const NdiSenderConfig& config) {
    auto lock = lock_slot(*slot_);
    if (!lock) return std::unexpected(std::string(kLockFailed));
    const FeedFormat format = normalize_feed_format(config.width, config.height, config.fps);
    // Compared before the new size is stored. Going from 30 to 60 frames per second at 1920x1080
    // keeps the current picture, while going to 1280x720 replaces it with a black one of 1280 *
    // 720 * 4 = 3,686,400 bytes.
    if (format.width != slot_->width || format.height != slot_->height) {
        slot_->pixels = opaque_black_pixels(format.width, format.height);
    }
    slot_->width = format.width;
    slot_->height = format.height;
    slot_->fps = format.fps;
    ++slot_->generation;
    // Unlocked before notifying, so the woken worker does not run straight into a mutex that is
    // still held.
    lock->unlock();
    slot_->changed.notify_all();
    return {};
}

std::expected<void, std::string> NdiSender::send_solid(bool white) {
    auto lock = lock_slot(*slot_);
    if (!lock) return std::unexpected(std::string(kLockFailed));
    const std::uint8_t v = white ? 255 : 0;
    std::vector<std::uint8_t>& pixels = slot_->pixels;
    // Fills the existing buffer in place, so the size stays as it was. The three colour bytes are
    // equal and the fourth stays 255 for black as well as white.
    for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4) {
        pixels[i] = v;
        pixels[i + 1] = v;
        pixels[i + 2] = v;
        pixels[i + 3] = 255;
    }
    ++slot_->generation;
    lock->unlock();
    slot_->changed.notify_all();
    return {};
}

std::expected<void, std::string> NdiSender::send_frame(const PageImage& page, std::span<const PenStroke> strokes,
                                                       std::optional<SlidePoint> laser) {
    FeedFormat format;
    {
        auto lock = lock_slot(*slot_);
        if (!lock) return std::unexpected(std::string(kLockFailed));
        format = FeedFormat{slot_->width, slot_->height, slot_->fps};
    }
    // Built without the lock: the worker keeps sending the previous picture meanwhile.
    auto picture = letterbox_picture(page, format.width, format.height, ResizeFilter::NearestNeighbour, kInvalidFrame,
                                     std::move(spare_));
    // The slot has not been touched yet, so a page that cannot be fitted leaves the previous
    // picture in place.
    if (!picture) return std::unexpected(picture.error());
    burn_pen_overlay(picture->canvas, format.width, format.height, picture->rect, strokes, laser,
                     SegmentStepping::FloatEnds, kNdiOverlayColour);

    auto lock = lock_slot(*slot_);
    if (!lock) return std::unexpected(std::string(kLockFailed));
    // The size is stored together with the pixels because the canvas was built for the format read
    // earlier. The buffer must match width * height even if the slot changed while it was
    // unlocked.
    slot_->width = format.width;
    slot_->height = format.height;
    slot_->fps = format.fps;
    // A swap takes the same short time for any picture size, so the lock is held only briefly. The
    // previous picture's buffer comes out in `canvas`.
    slot_->pixels.swap(picture->canvas);
    ++slot_->generation;
    lock->unlock();
    slot_->changed.notify_all();
    // Kept as the buffer for the next send_frame, so two buffers can take turns. The worker does
    // not share it, so no lock is needed.
    spare_ = std::move(picture->canvas);
    return {};
}

NdiTally NdiSender::tally() const {
    auto lock = lock_slot(*slot_);
    // This call has no way to report an error, so a failed lock reads as neither on program nor on
    // preview.
    if (!lock) return {};
    return NdiTally{slot_->on_program, slot_->on_preview};
}

}  // namespace pralune
