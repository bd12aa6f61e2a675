/*
 * Puts an NdiSender behind the interface the feed driver uses. start_ndi_feed starts the sender
 * and, if that works, moves it into an NdiFeed, which forwards each call to it and passes its
 * error texts on unchanged. The wrapper owns the sender, so its destruction stops the worker
 * thread and waits for it.
 */
#include "ndi_output/ndi_feed_sender.h"

#include "ndi_output/ndi_sender.h"

namespace pralune {

namespace {

class NdiFeed final : public NdiFeedSender {
public:
    explicit NdiFeed(NdiSender sender) : sender_(std::move(sender)) {}

    std::expected<void, std::string> send_black() override { return sender_.send_solid(false); }
    std::expected<void, std::string> send_white() override { return sender_.send_solid(true); }
    std::expected<void, std::string> send_picture(const PageImage& picture, std::span<const PenStroke> strokes,
                                                  std::optional<SlidePoint> laser) override {
        return sender_.send_frame(picture, strokes, laser);
    }
    std::expected<void, std::string> configure(const AskedFormat& format) override {
        // The name is left empty because NdiSender::configure reads only the size and the frame
        // rate.
        return sender_.configure({{}, format.width, format.height, format.fps});
    }
    FeedTally tally() const override { return sender_.tally(); }

private:
    NdiSender sender_;
};

}  // namespace

std::expected<std::unique_ptr<NdiFeedSender>, std::string> start_ndi_feed(std::string_view name,
                                                                         const AskedFormat& format) {
    auto sender = NdiSender::start({std::string(name), format.width, format.height, format.fps});
    if (!sender) return std::unexpected(std::move(sender.error()));
    return std::make_unique<NdiFeed>(std::move(*sender));
}

}  // namespace pralune
