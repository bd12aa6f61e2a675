/*
 * Fakes both kinds of feed sender for a feed driver and writes every start, send, configure and
 * stop into one FeedWorld. The test sets the world's switches, hands fake_starters to the driver
 * and then reads the calls in the order they happened. Starters and senders share ownership of the
 * world, so it outlives each sender and can still take its "stop".
 */
#pragma once
// Senders for feed driver tests: they record what they are given into a shared journal
// and can be told to refuse, fail or report a tally.
#include <expected>
#include <memory>
#include <span>
#include <utility>
#include <optional>
#include <string>
#include <vector>

#include "outputs/feed_driver.h"

namespace pralune::test {

// Filled by position in several places below, so moving or inserting a field means changing those
// initialisers too.
struct FeedCall {
    std::string feed;  // the name the sender was started with
    std::string what;  // "start", "start failed", "stop", "black", "white", "picture", "configure"
    std::optional<PageImage> picture;
    std::vector<PenStroke> strokes;
    std::optional<SlidePoint> laser;
    AskedFormat format;               // start and configure
    std::optional<OmtFeedSettings> omt;  // OMT starts
};

struct FeedWorld {
    std::vector<FeedCall> calls;
    std::optional<std::string> ndi_start_error;  // NDI starts fail with it
    bool busy = false;                           // OMT senders refuse offers
    std::optional<std::string> worker_error;     // OMT senders report it as last_error
    std::optional<std::string> send_error;       // every send fails with it
    int refused_offers = 0;  // so many next pictures are refused although ready() said there was room
    FeedTally tally;

    // Leaves the journal empty, so the next take gives only calls made since.
    std::vector<FeedCall> take() { return std::exchange(calls, {}); }
};

class FakeFeed {
public:
    FakeFeed(std::shared_ptr<FeedWorld> world, std::string name) : world_(std::move(world)), name_(std::move(name)) {}
    ~FakeFeed() { log("stop"); }

protected:
    std::expected<void, std::string> log(std::string what, FeedCall call = {}) {
        // Applies to configure as well as to sends; a stop is exempt.
        const bool fails = world_->send_error && what != "stop";
        const bool refused = (what == "black" || what == "white" || what == "picture") && world_->refused_offers > 0;
        // Black, white and picture each use up one refusal. If `send_error` is set too, the count
        // still drops but that error is the one returned.
        if (refused) --world_->refused_offers;
        call.feed = name_;
        call.what = std::move(what);
        // Recorded before the outcome is returned, so failed and refused sends appear in the
        // journal as well.
        world_->calls.push_back(std::move(call));
        if (fails) return std::unexpected(*world_->send_error);
        if (refused) return std::unexpected(std::string("OMT: fila de frames ocupada"));
        return {};
    }
    std::expected<void, std::string> picture(const PageImage& p, std::span<const PenStroke> s,
                                             std::optional<SlidePoint> laser) {
        // The two empty strings are filled in by log(). The strokes are copied because the span
        // only borrows them from the caller.
        return log("picture", FeedCall{{}, {}, p, {s.begin(), s.end()}, laser, {}, {}});
    }
    std::shared_ptr<FeedWorld> world_;
    std::string name_;
};

class FakeNdiFeed final : public NdiFeedSender, FakeFeed {
public:
    using FakeFeed::FakeFeed;
    std::expected<void, std::string> send_black() override { return log("black"); }
    std::expected<void, std::string> send_white() override { return log("white"); }
    std::expected<void, std::string> send_picture(const PageImage& p, std::span<const PenStroke> s,
                                                  std::optional<SlidePoint> laser) override {
        return picture(p, s, laser);
    }
    std::expected<void, std::string> configure(const AskedFormat& f) override {
        FeedCall call;
        call.format = f;
        return log("configure", std::move(call));
    }
    // Read from the world at each call, so a test can change the tally while the sender runs.
    FeedTally tally() const override { return world_->tally; }
};

class FakeOmtFeed final : public OmtFeedSender, FakeFeed {
public:
    using FakeFeed::FakeFeed;
    // Ignores `refused_offers` on purpose of the switch: the sender says there is room and then
    // refuses the picture.
    bool ready() const override { return !world_->busy; }
    std::expected<void, std::string> send_black() override { return log("black"); }
    std::expected<void, std::string> send_white() override { return log("white"); }
    std::expected<void, std::string> send_picture(const PageImage& p, std::span<const PenStroke> s,
                                                  std::optional<SlidePoint> laser) override {
        return picture(p, s, laser);
    }
    std::optional<std::string> last_error() const override { return world_->worker_error; }
};

inline FeedStarters fake_starters(const std::shared_ptr<FeedWorld>& world) {
    FeedStarters s;
    s.ndi = [world](std::string_view name, const AskedFormat& format)
        -> std::expected<std::unique_ptr<NdiFeedSender>, std::string> {
        // A failed start is journaled too, but creates no sender, so no "stop" follows it.
        FeedCall call{std::string(name), world->ndi_start_error ? "start failed" : "start", {}, {}, {}, format, {}};
        world->calls.push_back(std::move(call));
        if (world->ndi_start_error) return std::unexpected(*world->ndi_start_error);
        return std::make_unique<FakeNdiFeed>(world, std::string(name));
    };
    // An OMT start has no way to fail here; trouble shows later through last_error() or a failed
    // send.
    s.omt = [world](const OmtFeedSettings& settings) -> std::unique_ptr<OmtFeedSender> {
        world->calls.push_back(FeedCall{settings.name, "start", {}, {}, {}, settings.format, settings});
        return std::make_unique<FakeOmtFeed>(world, settings.name);
    };
    return s;
}

}  // namespace pralune::test
