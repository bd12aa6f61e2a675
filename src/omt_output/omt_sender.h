#pragma once
// One OMT video source: the UI-side handle of a sender whose worker thread serves
// receivers over TCP. Offers never wait: the queue holds one message, and an offer that
// finds it taken is refused. Failures after start show up through last_error().
#include <atomic>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "controller/pen_stroke.h"
#include "omt_output/omt_announce.h"
#include "omt_output/omt_clients.h"
#include "omt_output/omt_types.h"
#include "platform/channel.h"
#include "render_engine/page_image.h"

namespace pralune {

// What the worker takes from its surroundings; tests replace parts of it.
struct OmtSenderHooks {
    std::optional<std::vector<std::string>> vmx_candidates;  // nothing: the standard places
    OmtAnnounceSources announce;
    OmtLimits limits;
};

struct OmtErrorSlot {
    std::mutex mutex;
    std::optional<std::string> text;  // guarded by mutex
};

inline constexpr const char* OMT_QUEUE_BUSY = "OMT: fila de frames ocupada";

// What the worker tells the handle while it runs.
struct OmtWorkerState {
    // Some receiver is subscribed. While none is, a new offer replaces the queued one, so
    // the first picture a receiver gets is the current one.
    std::atomic<bool> watched{false};
};

class OmtSender {
public:
    // Starts the worker and returns at once; start-up failures arrive through last_error().
    static OmtSender start(OmtSenderConfig config, OmtSenderHooks hooks = {});

    OmtSender(OmtSender&& other) noexcept = default;
    OmtSender& operator=(OmtSender&& other) noexcept;
    OmtSender(const OmtSender&) = delete;
    OmtSender& operator=(const OmtSender&) = delete;
    // Stops and joins the worker.
    ~OmtSender();

    std::expected<void, std::string> send_black();
    std::expected<void, std::string> send_white();
    // Copies the page, burns the pen overlay into the copy and offers it.
    std::expected<void, std::string> send_frame(const PageImage& image, std::span<const PenStroke> strokes,
                                                std::optional<SlidePoint> laser);

    // An offer made now would be taken: the worker still runs and has taken the last one,
    // or nobody watches and the offer takes the queued one's place.
    bool has_room() const;

    // The text the worker ended with, if it failed.
    std::optional<std::string> last_error() const;

private:
    OmtSender() = default;
    std::expected<void, std::string> offer(OmtMessage message);
    void drop();

    Sender<OmtMessage> frames_;
    // Frame pixels the worker is done with, copied into again by the next offer.
    Receiver<std::vector<std::uint32_t>> spent_;
    std::vector<std::uint32_t> spare_;  // UI thread only
    std::shared_ptr<OmtWorkerState> state_;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::shared_ptr<OmtErrorSlot> last_error_;
    std::thread worker_;
};

}  // namespace pralune
