// The feed driver on the UI thread with the real senders (stand-in NDI runtime and VMX
// codec): a frame whose slide does not change, against feeds off, and a page turn per
// feed at 1920 x 1080, landscape and A4 portrait pages with pen strokes and the laser.
#include <benchmark/benchmark.h>

#include "bench_pictures.h"
#include "ndi_output/ndi_feed_sender.h"
#include "ndi_output/ndi_runtime.h"
#include "omt_output/omt_feed_sender.h"
#include "outputs/feed_driver.h"

namespace pralune {
namespace {

// An OMT sender that always takes the offer: nobody is subscribed here, and the UI-side
// work of an offer (the copy and the overlay) is the same whether it is taken or not.
class EagerOmt final : public OmtFeedSender {
public:
    // Takes over the inner sender and forwards the overrides below to it. Anything else in
    // OmtFeedSender runs as the base class has it and doesn't reach inner_, so a new virtual needs
    // its own forward here.
    explicit EagerOmt(std::unique_ptr<OmtFeedSender> inner) : inner_(std::move(inner)) {}
    std::expected<void, std::string> send_black() override { return inner_->send_black(); }
    std::expected<void, std::string> send_white() override { return inner_->send_white(); }
    std::expected<void, std::string> send_picture(const PageImage& p, std::span<const PenStroke> s,
                                                  std::optional<SlidePoint> laser) override {
        return inner_->send_picture(p, s, laser);
    }
    std::optional<std::string> last_error() const override { return inner_->last_error(); }

private:
    std::unique_ptr<OmtFeedSender> inner_;
};

FeedStarters bench_starters() {
    set_ndi_runtime_files({PRALUNE_BUILD_DIR "/standins/ndi/libndi.so.6"});
    return FeedStarters{start_ndi_feed, [](const OmtFeedSettings& s) -> std::unique_ptr<OmtFeedSender> {
                            OmtSenderHooks hooks;
                            hooks.vmx_candidates = std::vector<std::string>{PRALUNE_BUILD_DIR "/standins/vmx/libvmx.so"};
                            // Gives an empty pointer, so these senders get no mDNS announcer from
                            // the bench.
                            hooks.announce.announcer = [] { return std::unique_ptr<platform::MdnsAnnouncer>(); };
                            return std::make_unique<EagerOmt>(start_omt_feed(s, std::move(hooks)));
                        }};
}

// scene.cache points at this object's own cache, so a copied or moved Feeds would still refer to
// the old one. The cache is declared first and so outlives both outputs on destruction.
struct Feeds {
    PageLruCache cache;
    NdiOutputs ndi;
    OmtOutputs omt;
    FeedSettings settings;
    FeedScene scene;
    FeedStarters starters = bench_starters();
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();

    Feeds(FeedMode mode, bool presenter, const PageImage& page) {
        // Each entry is its own copy of the page: for landscape 1920 * 1080 * 4 = 8,294,400 bytes,
        // three times over. The pictures are equal, so a turn costs the same in either direction.
        cache.insert(0, std::make_shared<PageImage>(page));
        cache.insert(1, std::make_shared<PageImage>(page));
        cache.insert(2, std::make_shared<PageImage>(page));
        settings.mode = mode;
        settings.send_presenter_view = presenter;
        settings.ndi_name = "Bench (Audience)";
        settings.ndi_presenter_name = "Bench (Presenter)";
        settings.omt_name = "Bench (Audience)";
        settings.omt_presenter_name = "Bench (Presenter)";
        settings.ndi_format = settings.omt_format = {1920, 1080, 60};
        scene.cache = &cache;
        scene.page_count = 3;
        scene.generation = 1;
        scene.loaded = true;
        // Strokes and laser stay fixed for the whole run; between frames only the time and, in
        // PageTurn, current_page change.
        scene.strokes = strokes();
        scene.laser = SlidePoint{0.5f, 0.5f};
        // The first driver call happens here, before the benchmark loop starts its timer, so its
        // cost stays out of the figures.
        frame();
    }
    // Time is simulated: each call moves now on by 16 ms, however long the real frame took.
    void frame() { drive_network_feeds(ndi, omt, settings, scene, starters, now += std::chrono::milliseconds(16)); }
};

void Unchanged(benchmark::State& state, FeedMode mode) {
    Feeds feeds(mode, true, landscape());
    for (auto _ : state) feeds.frame();
}

void PageTurn(benchmark::State& state, FeedMode mode, bool presenter, const PageImage& page) {
    Feeds feeds(mode, presenter, page);
    for (auto _ : state) {
        // Flips the lowest bit, so page 0 becomes 1 and page 1 becomes 0; both are in the cache.
        feeds.scene.current_page ^= 1;
        feeds.frame();
    }
}

// The arguments are evaluated when the benchmark runs, not when it is registered, and the static
// pages are built once, outside the timed loop.
BENCHMARK_CAPTURE(Unchanged, feeds_off, FeedMode::Off)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Unchanged, ndi_both, FeedMode::Ndi)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Unchanged, omt_both, FeedMode::Omt)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PageTurn, ndi_audience_landscape, FeedMode::Ndi, false, landscape())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PageTurn, ndi_audience_portrait, FeedMode::Ndi, false, portrait())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PageTurn, ndi_both_landscape, FeedMode::Ndi, true, landscape())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PageTurn, ndi_both_portrait, FeedMode::Ndi, true, portrait())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PageTurn, omt_audience_landscape, FeedMode::Omt, false, landscape())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PageTurn, omt_audience_portrait, FeedMode::Omt, false, portrait())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PageTurn, omt_both_landscape, FeedMode::Omt, true, landscape())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PageTurn, omt_both_portrait, FeedMode::Omt, true, portrait())->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pralune
