#pragma once
// The App's records of the network feeds: the running senders, the settings they were
// started with, their errors and what each was last handed. Written by the feed driver
// (outputs/feed_driver.h), read by the network badge and the tally chips of the status bar.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "outputs/feed_sender.h"

namespace pralune {

// When a picture a sender refused is offered again: REFUSED_RETRY after the first refusal,
// the wait doubling up to REFUSED_RETRY_MOST while the same picture keeps being refused; at
// once for another picture, and after a start, a reformat or a success.
struct SendRetry {
    std::optional<std::chrono::steady_clock::time_point> next_try;  // absent: offer now
    std::chrono::milliseconds wait{0};                              // the wait last used
    std::uint64_t picture = 0;                                      // what was refused
};

// What an audience feed was last handed, so the picture its sender repeats is known: a
// page, a solid, the logo or the preview. Cleared by every start and reformat.
struct AudienceSent {
    std::optional<std::uint64_t> sent_page;  // absent when the last picture was not a page
    bool page_sent = false;                  // the feed holds sent_page's picture
    bool sent_black = false;                 // the black and white flags at the last solid
    bool sent_white = false;
    bool logo_sent = false;
    std::uint64_t logo_generation_sent = 0;
    std::uint64_t preview_hash = 0;      // path hash of the preview last sent; 0: none
    std::uint64_t sent_generation = 0;   // document generation of sent_page
    SendRetry send_retry;

    void forget_sent() { *this = AudienceSent{}; }
};

// Both feeds of one technology. The audience sender is declared first and stopped first.
template <class Sender>
struct FeedRecords : AudienceSent {
    std::unique_ptr<Sender> audience;
    std::string audience_name;                  // what `audience` was started with; empty when none
    std::optional<std::string> audience_error;  // failure of the last start, or of the worker
    std::unique_ptr<Sender> presenter;
    std::string presenter_name;
    std::optional<std::string> presenter_error;  // failure of the last start, composition or send
    AskedFormat audience_format;                  // started or last configured with
    AskedFormat presenter_format;
    std::uint64_t presenter_hash = 0;  // presenter state last sent; 0: none
    SendRetry presenter_send_retry;
    std::vector<std::uint8_t> presenter_canvas;  // the last presenter picture's pixels, made again in place

    FeedRecords() = default;
    FeedRecords(const FeedRecords&) = delete;
    FeedRecords& operator=(const FeedRecords&) = delete;
    ~FeedRecords() { stop_senders(); }

    // Audience first, then presenter; each waits for its worker.
    void stop_senders() {
        audience.reset();
        presenter.reset();
    }
};

// When a failing NDI start is tried again: 1 s after the first failure, the wait doubling
// up to 30 s, and at once when the feed's settings change.
struct StartRetry {
    std::optional<std::chrono::steady_clock::time_point> next_attempt;  // absent: try now
    std::chrono::milliseconds wait{0};                                  // the wait last used
    std::string name;                                                   // the settings that failed
    AskedFormat format;
};

struct NdiOutputs : FeedRecords<NdiFeedSender> {
    FeedTally audience_tally;   // last tally read from `audience`
    FeedTally presenter_tally;  // last tally read from `presenter`
    StartRetry audience_retry;
    StartRetry presenter_retry;
};

struct OmtOutputs : FeedRecords<OmtFeedSender> {
    std::uint16_t audience_port = 0;  // what each sender was started with
    std::uint16_t presenter_port = 0;
    std::uint8_t audience_quality = 1;
    std::uint8_t presenter_quality = 1;
};

}  // namespace pralune
