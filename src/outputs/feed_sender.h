#pragma once
// A running network sender as the feed driver sees it. The NDI and OMT senders implement
// it (ndi_output/ndi_feed_sender.h, omt_output/omt_feed_sender.h); tests put recorders in
// their place.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "controller/pen_stroke.h"
#include "render_engine/page_image.h"

namespace pralune {

// A feed size and frame rate as the settings ask for it; the senders normalise it
// (outputs/feed_format.h).
struct AskedFormat {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t fps = 0;
    bool operator==(const AskedFormat&) const = default;
};

struct FeedTally {
    bool on_program = false;
    bool on_preview = false;
    bool operator==(const FeedTally&) const = default;
};

// Destroying a sender stops its worker and waits for it. Every operation runs on the UI
// thread and returns at once.
class FeedSender {
public:
    virtual ~FeedSender() = default;

    // False while a picture handed over now would be refused (the sender still holds the
    // last one); the driver then builds nothing and offers again later.
    virtual bool ready() const { return true; }
    virtual std::expected<void, std::string> send_black() = 0;
    virtual std::expected<void, std::string> send_white() = 0;
    // The picture with the pen strokes and the laser dot burnt in.
    virtual std::expected<void, std::string> send_picture(const PageImage& picture, std::span<const PenStroke> strokes,
                                                          std::optional<SlidePoint> laser) = 0;
};

class NdiFeedSender : public FeedSender {
public:
    // A new size and frame rate for the running sender.
    virtual std::expected<void, std::string> configure(const AskedFormat& format) = 0;
    virtual FeedTally tally() const = 0;
};

class OmtFeedSender : public FeedSender {
public:
    // The text the worker ended with; a failed worker takes nothing more.
    virtual std::optional<std::string> last_error() const = 0;
};

// What an OMT sender is started with; none of it can change while it runs.
struct OmtFeedSettings {
    std::string name;
    AskedFormat format;
    std::uint16_t port = 0;    // 0: any free port
    std::uint8_t quality = 1;  // 0 Low, 1 Medium, 2 High
    bool operator==(const OmtFeedSettings&) const = default;
};

}  // namespace pralune
