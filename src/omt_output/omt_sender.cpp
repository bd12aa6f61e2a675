#include "omt_output/omt_sender.h"

#include "omt_output/omt_frame_canvas.h"
#include "omt_output/omt_worker.h"
#include "platform/threads.h"

namespace pralune {

OmtSender OmtSender::start(OmtSenderConfig config, OmtSenderHooks hooks) {
    OmtSender sender;
    sender.stop_ = std::make_shared<std::atomic<bool>>(false);
    sender.last_error_ = std::make_shared<OmtErrorSlot>();
    auto [frames, receiver] = make_bounded_channel<OmtMessage>(1);
    sender.frames_ = std::move(frames);
    // std::function wants a copyable body; the receiving end travels in a shared box.
    auto box = std::make_shared<Receiver<OmtMessage>>(std::move(receiver));
    sender.worker_ = platform::spawn_joinable(
        [config = std::move(config), hooks = std::move(hooks), box, stop = sender.stop_, slot = sender.last_error_] {
            omt_worker_thread(config, hooks, std::move(*box), stop, slot);
        });
    return sender;
}

OmtSender& OmtSender::operator=(OmtSender&& other) noexcept {
    if (this != &other) {
        drop();
        frames_ = std::move(other.frames_);
        stop_ = std::move(other.stop_);
        last_error_ = std::move(other.last_error_);
        worker_ = std::move(other.worker_);
    }
    return *this;
}

OmtSender::~OmtSender() { drop(); }

void OmtSender::drop() {
    if (stop_) stop_->store(true);
    if (worker_.joinable()) worker_.join();
    frames_.reset();
    stop_.reset();
    last_error_.reset();
}

std::expected<void, std::string> OmtSender::offer(OmtMessage message) {
    if (!frames_.try_send(std::move(message))) return std::unexpected(OMT_QUEUE_BUSY);
    return {};
}

std::expected<void, std::string> OmtSender::send_black() { return offer({OmtMessage::Kind::Black, {}}); }

std::expected<void, std::string> OmtSender::send_white() { return offer({OmtMessage::Kind::White, {}}); }

std::expected<void, std::string> OmtSender::send_frame(const PageImage& image, std::span<const PenStroke> strokes,
                                                       std::optional<SlidePoint> laser) {
    return offer({OmtMessage::Kind::Frame, omt_frame_from_page(image, strokes, laser)});
}

std::optional<std::string> OmtSender::last_error() const {
    if (!last_error_) return std::nullopt;
    std::lock_guard lock(last_error_->mutex);
    return last_error_->text;
}

}  // namespace pralune
