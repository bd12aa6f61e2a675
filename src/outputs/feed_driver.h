#pragma once
// The network feed driver: once per frame, on the UI thread, it decides which of the four
// feeds run (NDI audience, NDI presenter, OMT audience, OMT presenter, in that order) and
// hands each sender a new picture only when what the feed should show has changed. The
// senders repeat their last picture at the feed's frame rate by themselves.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "controller/page_cache.h"
#include "controller/pen_stroke.h"
#include "outputs/feed_sender.h"
#include "outputs/network_outputs.h"

namespace pralune {

enum class FeedMode : std::uint8_t { Off = 0, Ndi = 1, Omt = 2 };

// The settings the driver reads each frame; the texts point into the preferences.
struct FeedSettings {
    FeedMode mode = FeedMode::Off;
    bool send_presenter_view = false;
    std::string_view ndi_name;
    std::string_view ndi_presenter_name;
    AskedFormat ndi_format;  // shared by both NDI feeds
    std::string_view omt_name;
    std::string_view omt_presenter_name;
    AskedFormat omt_format;  // shared by both OMT feeds
    std::uint8_t omt_quality = 1;
    std::uint16_t omt_port = 0;
    std::uint16_t omt_presenter_port = 0;
};

// A picture held in the PageImage pixel form elsewhere (the logo, the preview).
struct PixelsView {
    const std::vector<std::uint8_t>* pixels = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// What the feeds should show this frame.
struct FeedScene {
    const PageLruCache* cache = nullptr;
    std::uint64_t current_page = 0;
    std::uint64_t page_count = 0;
    std::uint64_t generation = 0;  // the document generation the pages belong to
    bool loaded = false;
    bool black = false;
    bool white = false;
    bool logo = false;
    std::span<const PenStroke> strokes;          // the current page's finished strokes
    std::span<const SlidePoint> current_stroke;  // the stroke being drawn
    std::optional<SlidePoint> laser;
    std::uint64_t logo_generation = 0;
    std::optional<PixelsView> logo_pixels;  // absent: no loadable logo image
    // Present only while the next PDF's preview is shown in place of the audience picture.
    std::optional<std::string_view> preview_path;
    std::optional<PixelsView> preview_pixels;
};

using NdiStarter = std::function<std::expected<std::unique_ptr<NdiFeedSender>, std::string>(std::string_view name,
                                                                                           const AskedFormat& format)>;
using OmtStarter = std::function<std::unique_ptr<OmtFeedSender>(const OmtFeedSettings& settings)>;

struct FeedStarters {
    NdiStarter ndi;  // may block up to its start wait
    OmtStarter omt;  // returns at once; start-up failures arrive through last_error()
};

struct FeedDriveResult {
    // When the driver wants to run again without new input: a start retry falls due, or
    // a picture a sender refused is to be offered again.
    std::optional<std::chrono::steady_clock::time_point> wake_at;
};

// How soon a picture is offered again when the sender has no room for it, or first refused
// it; a picture refused again waits twice as long each time, up to the most.
inline constexpr std::chrono::milliseconds REFUSED_RETRY{250};
inline constexpr std::chrono::milliseconds REFUSED_RETRY_MOST{4000};
// NDI start retries: the first wait and the longest.
inline constexpr std::chrono::milliseconds START_RETRY_FIRST{1000};
inline constexpr std::chrono::milliseconds START_RETRY_MOST{30'000};

FeedDriveResult drive_network_feeds(NdiOutputs& ndi, OmtOutputs& omt, const FeedSettings& settings,
                                    const FeedScene& scene, const FeedStarters& starters,
                                    std::chrono::steady_clock::time_point now);

// SipHash-1-3 (keys 0) over the presenter state: the kind, the current page, the logo
// generation (logo kind only) and min(page count, page + 1) as in the first 25 bytes, then
// whether the next page was in the picture and the document generation (page kind only).
std::uint64_t presenter_state_hash(std::uint8_t kind, std::uint64_t page, std::uint64_t logo_generation,
                                   std::uint64_t next_index, bool next_cached, std::uint64_t generation);

}  // namespace pralune
