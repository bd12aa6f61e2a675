#include "outputs/feed_driver.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "outputs/feed_format.h"
#include "outputs/presenter_picture.h"
#include "platform/siphash.h"

namespace pralune {

namespace {

using Clock = std::chrono::steady_clock;

// One frame of the driver: the scene, the time, and what the four feeds share.
class Frame {
public:
    Frame(const FeedScene& scene, Clock::time_point now) : scene(scene), now(now) {}

    const FeedScene& scene;
    const Clock::time_point now;
    // An NDI start failed in this frame: the next one waits for the next frame, so the UI
    // thread never blocks for more than one start wait per frame.
    bool ndi_start_failed = false;
    std::optional<Clock::time_point> wake_at;

    void wake(Clock::time_point at) { wake_at = wake_at ? std::min(*wake_at, at) : at; }

    SharedPageImage page(std::uint64_t index) const { return scene.cache ? scene.cache->get(index) : nullptr; }

    // The logo and preview as pictures, made once per frame and only when sent.
    const PageImage* logo() { return picture(scene.logo_pixels, logo_); }
    const PageImage* preview() { return picture(scene.preview_pixels, preview_); }

    // The current page's strokes and the stroke being drawn, as one list.
    std::span<const PenStroke> overlay_strokes() {
        if (scene.current_stroke.empty()) return scene.strokes;
        if (!overlay_) {
            overlay_.emplace(scene.strokes.begin(), scene.strokes.end());
            overlay_->push_back(PenStroke{{scene.current_stroke.begin(), scene.current_stroke.end()}});
        }
        return *overlay_;
    }

private:
    static const PageImage* picture(const std::optional<PixelsView>& view, std::optional<PageImage>& made) {
        if (!view || view->pixels == nullptr) return nullptr;
        if (!made) made = PageImage{*view->pixels, view->width, view->height};
        return &*made;
    }

    std::optional<PageImage> logo_;
    std::optional<PageImage> preview_;
    std::optional<std::vector<PenStroke>> overlay_;
};

// A sender that still holds its last picture takes nothing now: the offer is made again
// shortly, and nothing is built or recorded for it.
bool has_room(FeedSender& sender, Frame& frame) {
    if (sender.ready()) return true;
    frame.wake(frame.now + REFUSED_RETRY);
    return false;
}

// A refused picture waits for its retry, whatever frames come before it; another picture is
// offered at once.
bool retry_due(const SendRetry& retry, std::uint64_t picture, Frame& frame) {
    if (!retry.next_try || retry.picture != picture || frame.now >= *retry.next_try) return true;
    frame.wake(*retry.next_try);
    return false;
}

bool may_offer(FeedSender& sender, const SendRetry& retry, std::uint64_t picture, Frame& frame) {
    return retry_due(retry, picture, frame) && has_room(sender, frame);
}

// A picture counts as sent only when the sender took it. A refused one (a receiver may
// have subscribed between ready() and the offer; an invalid picture, a failing lock) is
// offered again later, and later each time while the same picture keeps being refused, so
// that a lasting refusal does not cost frames and compositions on end.
bool taken(const std::expected<void, std::string>& sent, SendRetry& retry, std::uint64_t picture, Frame& frame) {
    if (sent) {
        retry = SendRetry{};
        return true;
    }
    const bool again = retry.next_try && retry.picture == picture;
    retry.wait = again ? std::min(retry.wait * 2, REFUSED_RETRY_MOST) : REFUSED_RETRY;
    retry.next_try = frame.now + retry.wait;
    retry.picture = picture;
    frame.wake(*retry.next_try);
    return false;
}

void put_u64(std::uint8_t* out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// What the audience picture shows, for telling a refused picture from the next one.
std::uint64_t audience_picture_key(const FeedScene& s) {
    std::array<std::uint8_t, 60> bytes{};
    bytes[0] = static_cast<std::uint8_t>((s.logo ? 1 : 0) | (s.black ? 2 : 0) | (s.white ? 4 : 0) |
                                         (s.laser ? 8 : 0) | (s.preview_path ? 16 : 0));
    put_u64(&bytes[1], s.logo_generation);
    put_u64(&bytes[9], s.preview_path ? platform::path_hash(*s.preview_path) : 0);
    put_u64(&bytes[17], s.current_page);
    put_u64(&bytes[25], s.generation);
    put_u64(&bytes[33], s.strokes.size());
    put_u64(&bytes[41], s.current_stroke.size());
    if (s.laser) {
        std::memcpy(&bytes[49], &s.laser->x, sizeof(float));
        std::memcpy(&bytes[53], &s.laser->y, sizeof(float));
    }
    return platform::siphash13_zero_keys(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::expected<void, std::string> send_logo_or_black(FeedSender& sender, Frame& frame) {
    if (const PageImage* logo = frame.logo()) return sender.send_picture(*logo, {}, std::nullopt);
    return sender.send_black();
}

// ---- Audience picture rule --------------------------------------------------------

enum class AudienceStep { Logo, Preview, Solid, Page };

// Gives which case applied; the page case is where the NDI tally is read.
AudienceStep audience_picture(FeedSender& sender, AudienceSent& sent, Frame& frame) {
    const FeedScene& s = frame.scene;
    const std::uint64_t key = audience_picture_key(s);
    SendRetry& retry = sent.send_retry;
    if (s.logo) {
        if (!sent.logo_sent || sent.logo_generation_sent != s.logo_generation) {
            if (!may_offer(sender, retry, key, frame) || !taken(send_logo_or_black(sender, frame), retry, key, frame)) {
                return AudienceStep::Logo;
            }
            sent.forget_sent();
            sent.logo_sent = true;
            sent.logo_generation_sent = s.logo_generation;
        }
        return AudienceStep::Logo;
    }
    if (sent.logo_sent) {
        sent.logo_sent = false;
        sent.page_sent = false;
        sent.logo_generation_sent = s.logo_generation;
        sent.sent_page.reset();
    }
    if (s.preview_path && s.preview_pixels) {
        const std::uint64_t h = platform::path_hash(*s.preview_path);
        const bool showing = h == sent.preview_hash && !sent.page_sent && !sent.sent_black && !sent.sent_white &&
                             !sent.sent_page;
        if (!showing && may_offer(sender, retry, key, frame) &&
            taken(sender.send_picture(*frame.preview(), {}, std::nullopt), retry, key, frame)) {
            sent.preview_hash = h;
            sent.sent_page.reset();
            sent.page_sent = sent.sent_black = sent.sent_white = false;
        }
        return AudienceStep::Preview;
    }
    sent.preview_hash = 0;
    if (s.black || s.white) {
        if ((sent.sent_black != s.black || sent.sent_white != s.white || sent.page_sent) &&
            may_offer(sender, retry, key, frame) &&
            taken(s.white ? sender.send_white() : sender.send_black(), retry, key, frame)) {
            sent.sent_black = s.black;
            sent.sent_white = s.white;
            sent.page_sent = false;
        }
        return AudienceStep::Solid;
    }
    if (sent.page_sent && sent.sent_page == s.current_page && sent.sent_generation == s.generation) {
        return AudienceStep::Page;
    }
    const SharedPageImage page = frame.page(s.current_page);
    if (page && may_offer(sender, retry, key, frame) &&
        taken(sender.send_picture(*page, frame.overlay_strokes(), s.laser), retry, key, frame)) {
        sent.sent_page = s.current_page;
        sent.sent_generation = s.generation;
        sent.page_sent = true;
        sent.sent_black = sent.sent_white = false;
    }
    return AudienceStep::Page;
}

// ---- Presenter picture rule -------------------------------------------------------

enum class PresenterStep { Unchanged, Waiting, Tried };

// What the presenter feed shows; the number is the kind's byte in the presenter hash. The
// flags take precedence in this order: logo, black, white, then the pages of a document.
enum class PresenterKind : std::uint8_t { Nothing = 0, Logo = 1, Black = 2, White = 3, Pages = 4 };

PresenterKind presenter_kind(const FeedScene& s) {
    if (s.logo) return PresenterKind::Logo;
    if (s.black) return PresenterKind::Black;
    if (s.white) return PresenterKind::White;
    return s.loaded ? PresenterKind::Pages : PresenterKind::Nothing;
}

PresenterStep presenter_picture(FeedSender& sender, const AskedFormat& format, std::uint64_t& presenter_hash,
                                std::optional<std::string>& presenter_error, std::vector<std::uint8_t>& canvas,
                                SendRetry& retry, Frame& frame) {
    const FeedScene& s = frame.scene;
    const PresenterKind kind = presenter_kind(s);
    const bool pages = kind == PresenterKind::Pages;
    const bool has_next = s.current_page + 1 < s.page_count;
    const SharedPageImage next = (pages && has_next) ? frame.page(s.current_page + 1) : nullptr;
    const std::uint64_t h = presenter_state_hash(
        static_cast<std::uint8_t>(kind), s.current_page, kind == PresenterKind::Logo ? s.logo_generation : 0,
        std::min(s.page_count, s.current_page + 1), next != nullptr, pages ? s.generation : 0);
    if (h == presenter_hash) return PresenterStep::Unchanged;

    SharedPageImage current;
    if (pages) {
        current = frame.page(s.current_page);
        if (!current) return PresenterStep::Waiting;
    }
    if (!may_offer(sender, retry, h, frame)) return PresenterStep::Waiting;

    std::expected<void, std::string> sent;
    switch (kind) {
        case PresenterKind::Logo: sent = send_logo_or_black(sender, frame); break;
        case PresenterKind::White: sent = sender.send_white(); break;
        case PresenterKind::Pages: {
            const FeedFormat size = normalize_feed_format(format.width, format.height, format.fps);
            // The senders copy what they are given: the pixels are kept for the next picture.
            auto picture = compose_presenter_feed(size.width, size.height, *current, next.get(), presenter_threads(),
                                                  std::move(canvas));
            sent = picture ? sender.send_picture(*picture, {}, std::nullopt)
                           : std::expected<void, std::string>(std::unexpected(std::move(picture.error())));
            if (picture) canvas = std::move(picture->pixels);
            break;
        }
        case PresenterKind::Nothing:
        case PresenterKind::Black: sent = sender.send_black(); break;
    }
    if (taken(sent, retry, h, frame)) {
        presenter_hash = h;
        presenter_error.reset();
    } else {
        presenter_error = std::move(sent.error());
    }
    return PresenterStep::Tried;
}

// ---- Starts and stops -------------------------------------------------------------

template <class Records>
void stop_audience(Records& r) {
    r.audience.reset();
    r.audience_name.clear();
    r.audience_error.reset();
    r.forget_sent();
}

template <class Records>
void stop_presenter(Records& r) {
    r.presenter.reset();
    r.presenter_name.clear();
    r.presenter_error.reset();
    r.presenter_hash = 0;
    r.presenter_send_retry = SendRetry{};
    r.presenter_canvas = {};
}

// Whether a start may be tried now; a retry that is not yet due wakes the frame then.
bool start_due(const StartRetry& retry, std::string_view name, const AskedFormat& format, Frame& frame) {
    if (!retry.next_attempt || retry.name != name || retry.format != format) return true;
    if (frame.now >= *retry.next_attempt) return true;
    frame.wake(*retry.next_attempt);
    return false;
}

void start_failed(StartRetry& retry, std::string_view name, const AskedFormat& format, Frame& frame) {
    const bool same = retry.next_attempt && retry.name == name && retry.format == format;
    retry.wait = same ? std::min(retry.wait * 2, START_RETRY_MOST) : START_RETRY_FIRST;
    retry.next_attempt = frame.now + retry.wait;
    retry.name = std::string(name);
    retry.format = format;
    frame.ndi_start_failed = true;
    frame.wake(*retry.next_attempt);
}

// Starts an NDI sender unless a retry is not due or another start failed in this frame.
std::unique_ptr<NdiFeedSender> start_ndi(const NdiStarter& starter, StartRetry& retry, std::string_view name,
                                         const AskedFormat& format, std::optional<std::string>& error, Frame& frame) {
    if (frame.ndi_start_failed) {
        frame.wake(frame.now);
        return nullptr;
    }
    if (!starter || !start_due(retry, name, format, frame)) return nullptr;
    auto started = starter(name, format);
    if (!started) {
        error = std::move(started.error());
        start_failed(retry, name, format, frame);
        return nullptr;
    }
    retry = StartRetry{};
    error.reset();
    return std::move(*started);
}

// ---- The four feeds -----------------------------------------------------------------

void ndi_audience(NdiOutputs& r, const FeedSettings& s, const NdiStarter& starter, Frame& frame) {
    if (s.mode != FeedMode::Ndi) {
        stop_audience(r);
        r.audience_retry = StartRetry{};
        return;
    }
    if (!r.audience || r.audience_name != s.ndi_name) {
        r.audience.reset();
        r.audience_name.clear();
        r.audience = start_ndi(starter, r.audience_retry, s.ndi_name, s.ndi_format, r.audience_error, frame);
        if (!r.audience) return;
        r.audience_name = std::string(s.ndi_name);
        r.forget_sent();
        r.audience_format = s.ndi_format;
    }
    // While the logo is up the format stays as it is; it changes with the next picture after it.
    if (!frame.scene.logo && r.audience_format != s.ndi_format) {
        (void)r.audience->configure(s.ndi_format);
        r.audience_format = s.ndi_format;
        r.forget_sent();
    }
    if (audience_picture(*r.audience, r, frame) == AudienceStep::Page) r.audience_tally = r.audience->tally();
}

void ndi_presenter(NdiOutputs& r, const FeedSettings& s, const NdiStarter& starter, Frame& frame) {
    if (s.mode != FeedMode::Ndi || !s.send_presenter_view) {
        stop_presenter(r);
        r.presenter_retry = StartRetry{};
        return;
    }
    if (!r.presenter || r.presenter_name != s.ndi_presenter_name) {
        r.presenter.reset();
        r.presenter_name.clear();
        r.presenter =
            start_ndi(starter, r.presenter_retry, s.ndi_presenter_name, s.ndi_format, r.presenter_error, frame);
        if (!r.presenter) return;
        r.presenter_name = std::string(s.ndi_presenter_name);
        r.presenter_hash = 0;
        r.presenter_send_retry = SendRetry{};
        r.presenter_format = s.ndi_format;
    } else if (r.presenter_format != s.ndi_format) {
        (void)r.presenter->configure(s.ndi_format);
        r.presenter_format = s.ndi_format;
        r.presenter_hash = 0;
        r.presenter_send_retry = SendRetry{};
    }
    if (presenter_picture(*r.presenter, r.presenter_format, r.presenter_hash, r.presenter_error, r.presenter_canvas,
                          r.presenter_send_retry, frame) !=
        PresenterStep::Unchanged) {
        r.presenter_tally = r.presenter->tally();
    }
}

// Restarts an OMT sender when any of its settings changed; true when it (re)started.
bool omt_start(std::unique_ptr<OmtFeedSender>& sender, const OmtFeedSettings& running, const OmtFeedSettings& wanted,
               const OmtStarter& starter) {
    if (sender && running == wanted) return false;
    sender.reset();
    if (starter) sender = starter(wanted);
    return true;
}

void omt_audience(OmtOutputs& r, const FeedSettings& s, const OmtStarter& starter, Frame& frame) {
    if (s.mode != FeedMode::Omt) {
        stop_audience(r);
        return;
    }
    const OmtFeedSettings wanted{std::string(s.omt_name), s.omt_format, s.omt_port, s.omt_quality};
    if (omt_start(r.audience, {r.audience_name, r.audience_format, r.audience_port, r.audience_quality}, wanted,
                  starter)) {
        r.audience_name = wanted.name;
        r.audience_format = wanted.format;
        r.audience_port = wanted.port;
        r.audience_quality = wanted.quality;
        r.audience_error.reset();
        r.forget_sent();
    }
    if (!r.audience) return;
    if (auto e = r.audience->last_error()) {
        r.audience_error = std::move(e);
        return;
    }
    audience_picture(*r.audience, r, frame);
}

void omt_presenter(OmtOutputs& r, const FeedSettings& s, const OmtStarter& starter, Frame& frame) {
    if (s.mode != FeedMode::Omt || !s.send_presenter_view) {
        stop_presenter(r);
        return;
    }
    const OmtFeedSettings wanted{std::string(s.omt_presenter_name), s.omt_format, s.omt_presenter_port,
                                 s.omt_quality};
    if (omt_start(r.presenter, {r.presenter_name, r.presenter_format, r.presenter_port, r.presenter_quality},
                  wanted, starter)) {
        r.presenter_name = wanted.name;
        r.presenter_format = wanted.format;
        r.presenter_port = wanted.port;
        r.presenter_quality = wanted.quality;
        r.presenter_error.reset();
        r.presenter_hash = 0;
        r.presenter_send_retry = SendRetry{};
    }
    if (!r.presenter) return;
    if (auto e = r.presenter->last_error()) {
        r.presenter_error = std::move(e);
        return;
    }
    presenter_picture(*r.presenter, r.presenter_format, r.presenter_hash, r.presenter_error, r.presenter_canvas,
                      r.presenter_send_retry, frame);
}

}  // namespace

std::uint64_t presenter_state_hash(std::uint8_t kind, std::uint64_t page, std::uint64_t logo_generation,
                                   std::uint64_t next_index, bool next_cached, std::uint64_t generation) {
    std::array<std::uint8_t, 34> bytes{};
    bytes[0] = kind;
    put_u64(&bytes[1], page);
    put_u64(&bytes[9], logo_generation);
    put_u64(&bytes[17], next_index);
    bytes[25] = next_cached ? 1 : 0;
    put_u64(&bytes[26], generation);
    return platform::siphash13_zero_keys(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

FeedDriveResult drive_network_feeds(NdiOutputs& ndi, OmtOutputs& omt, const FeedSettings& settings,
                                    const FeedScene& scene, const FeedStarters& starters, Clock::time_point now) {
    Frame frame(scene, now);
    ndi_audience(ndi, settings, starters.ndi, frame);
    ndi_presenter(ndi, settings, starters.ndi, frame);
    omt_audience(omt, settings, starters.omt, frame);
    omt_presenter(omt, settings, starters.omt, frame);
    return FeedDriveResult{frame.wake_at};
}

}  // namespace pralune
