/*
 * Adapts an OmtSender to the OmtFeedSender interface. start_omt_feed turns the feed settings into
 * a sender configuration and starts the sender, and the wrapper then forwards each call to it
 * unchanged.
 */
#include "omt_output/omt_feed_sender.h"

namespace pralune {

namespace {

class OmtFeed final : public OmtFeedSender {
public:
    explicit OmtFeed(OmtSender sender) : sender_(std::move(sender)) {}

    bool ready() const override { return sender_.has_room(); }
    std::expected<void, std::string> send_black() override { return sender_.send_black(); }
    std::expected<void, std::string> send_white() override { return sender_.send_white(); }
    std::expected<void, std::string> send_picture(const PageImage& picture, std::span<const PenStroke> strokes,
                                                  std::optional<SlidePoint> laser) override {
        return sender_.send_frame(picture, strokes, laser);
    }
    std::optional<std::string> last_error() const override { return sender_.last_error(); }

private:
    // Held by value: destroying the feed destroys the sender, which stops its worker and waits for
    // it to end.
    OmtSender sender_;
};

}  // namespace

std::unique_ptr<OmtFeedSender> start_omt_feed(const OmtFeedSettings& settings, OmtSenderHooks hooks) {
    // Filled by position, so this order must follow the member order of OmtSenderConfig.
    OmtSenderConfig config{settings.name, settings.format.width, settings.format.height, settings.format.fps,
                           settings.port, settings.quality};
    return std::make_unique<OmtFeed>(OmtSender::start(std::move(config), std::move(hooks)));
}

}  // namespace pralune
