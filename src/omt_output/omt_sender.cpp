/*
 * Runs an OMT worker on its own thread and hands it pictures through a queue that holds one
 * message. The send calls all end in offer, which replaces or refuses when the queue is full,
 * depending on the shared watched flag. Pixel buffers travel back through a second channel and are
 * used again for the next frame. The stop flag, the state and the error slot are shared with the
 * worker, and drop ends the thread before letting go of them.
 */
#include "omt_output/omt_sender.h"

#include "omt_output/omt_frame_canvas.h"
#include "omt_output/omt_worker.h"
#include "platform/threads.h"

namespace pralune {

OmtSender OmtSender::start(OmtSenderConfig config, OmtSenderHooks hooks) {
    OmtSender sender;
    sender.stop_ = std::make_shared<std::atomic<bool>>(false);
    sender.last_error_ = std::make_shared<OmtErrorSlot>();
    sender.state_ = std::make_shared<OmtWorkerState>();
    auto [frames, receiver] = make_bounded_channel<OmtMessage>(1);
    sender.frames_ = std::move(frames);
    auto [spent, spent_back] = make_bounded_channel<std::vector<std::uint32_t>>(1);
    sender.spent_ = std::move(spent_back);
    // std::function wants a copyable body; the channel ends travel in a shared box.
    auto box = std::make_shared<OmtWorkerEnds>(
        OmtWorkerEnds{std::move(receiver), std::move(spent), sender.state_, sender.stop_, sender.last_error_});
    sender.worker_ = platform::spawn_joinable([config = std::move(config), hooks = std::move(hooks), box] {
        // Moves the channel ends out of the box, so this body can run only once.
        omt_worker_thread(config, hooks, std::move(*box));
    });
    return sender;
}

OmtSender& OmtSender::operator=(OmtSender&& other) noexcept {
    if (this != &other) {
        // The old worker has to end before its handles are overwritten; the check above keeps a
        // self-move from stopping its own worker.
        drop();
        frames_ = std::move(other.frames_);
        spent_ = std::move(other.spent_);
        spare_ = std::move(other.spare_);
        state_ = std::move(other.state_);
        stop_ = std::move(other.stop_);
        last_error_ = std::move(other.last_error_);
        worker_ = std::move(other.worker_);
    }
    return *this;
}

OmtSender::~OmtSender() { drop(); }

void OmtSender::drop() {
    // Set before the join, which would otherwise wait for a worker that was not told to stop. A
    // moved-from sender has neither flag nor thread, so this does nothing for it.
    if (stop_) stop_->store(true);
    if (worker_.joinable()) worker_.join();
    frames_.reset();
    spent_.reset();
    state_.reset();
    stop_.reset();
    last_error_.reset();
}

bool OmtSender::has_room() const {
    if (frames_.has_room()) return true;
    // With nobody watching, a full queue still counts as room because offer replaces what it
    // holds. The flag may change before the send, which can then still return OMT_QUEUE_BUSY.
    return state_ && !state_->watched.load() && !frames_.receiver_gone();
}

std::expected<void, std::string> OmtSender::offer(OmtMessage message) {
    // Nobody watching: the queued picture is stale once a newer one comes, so it gives way.
    // Should a receiver subscribe meanwhile, the worker takes this newer one all the same.
    if (state_ && !state_->watched.load()) {
        auto displaced = frames_.send_replacing(std::move(message));
        if (!displaced) return std::unexpected(OMT_QUEUE_BUSY);
        // The displaced picture did not reach the worker, so its pixels cannot come back through
        // the spent channel and are kept here. Black and white messages carry none.
        if (*displaced && (*displaced)->kind == OmtMessage::Kind::Frame) spare_ = std::move((*displaced)->frame.pixels);
        return {};
    }
    if (!frames_.try_send(std::move(message))) return std::unexpected(OMT_QUEUE_BUSY);
    return {};
}

std::expected<void, std::string> OmtSender::send_black() { return offer({OmtMessage::Kind::Black, {}}); }

std::expected<void, std::string> OmtSender::send_white() { return offer({OmtMessage::Kind::White, {}}); }

std::expected<void, std::string> OmtSender::send_frame(const PageImage& image, std::span<const PenStroke> strokes,
                                                       std::optional<SlidePoint> laser) {
    // A buffer returned by the worker takes precedence over the one kept from a displaced picture.
    // spare_ has no lock, so sends must not overlap.
    if (auto spent = spent_.try_recv()) spare_ = std::move(*spent);
    return offer({OmtMessage::Kind::Frame, omt_frame_from_page(image, strokes, laser, std::move(spare_))});
}

std::optional<std::string> OmtSender::last_error() const {
    if (!last_error_) return std::nullopt;
    // The text is copied under the lock, so the caller's string is independent of later changes to
    // the slot.
    std::lock_guard lock(last_error_->mutex);
    return last_error_->text;
}

}  // namespace pralune
