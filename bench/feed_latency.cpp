// Page turn to the frame on the wire, per network feed: the feed driver runs at 60 frames
// per second on this thread with the real senders (stand-in VMX codec and NDI runtime),
// 1920 x 1080 at 60 fps; the page changes at a random point between frames. OMT: the time
// from the driver call of the turn until the first bytes of the new page's packet reach a
// test receiver on loopback (the packet leaves the sender), and until the receiver holds
// it whole (the stand-in codec does not compress: 8 MB a packet). NDI: until the runtime's
// send call that carries it. "After the driver" counts from the end of the turn's driver
// call, where the operator's window frame goes on to draw the page.
//
//   build/bench/feed_latency [--turns N] [--only omt|ndi]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ndi_output/ndi_feed_sender.h"
#include "ndi_output/ndi_runtime.h"
#include "omt_output/omt_feed_sender.h"
#include "outputs/feed_driver.h"
#include "platform/dynamic_library.h"
#include "standins/ndi/standin_ndi_probe.h"
#include "support/omt_test_receiver.h"

namespace pralune {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::uint32_t kFeedWidth = 1920, kFeedHeight = 1080, kFeedFps = 60;
constexpr auto kFramePeriod = std::chrono::nanoseconds(1'000'000'000 / 60);

// Page i is filled with colour i (R, G, B); the centre pixel of every feed picture shows
// the current page, audience and presenter alike.
constexpr std::uint8_t kColours[3][3] = {{200, 40, 10}, {20, 180, 60}, {30, 60, 220}};

PageImage coloured_page(std::uint32_t w, std::uint32_t h, int index) {
    PageImage p;
    p.width = w;
    p.height = h;
    p.pixels.resize(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < p.pixels.size(); i += 4) {
        // A little texture, so that the resize has real work; the colour stays near its value.
        const auto t = static_cast<std::uint8_t>((i / 4) % 7);
        p.pixels[i] = static_cast<std::uint8_t>(kColours[index][0] + t);
        p.pixels[i + 1] = static_cast<std::uint8_t>(kColours[index][1] + t);
        p.pixels[i + 2] = static_cast<std::uint8_t>(kColours[index][2] + t);
        p.pixels[i + 3] = 255;
    }
    return p;
}

// Which page a B, G, R centre pixel shows; -1 for none (black, a bar).
int page_of(std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(r - kColours[i][0]) < 12 && std::abs(g - kColours[i][1]) < 12 && std::abs(b - kColours[i][2]) < 12) {
            return i;
        }
    }
    return -1;
}

// When each feed first showed each page after it was asked for.
class Arrivals {
public:
    void expect(int feed, int page) {
        std::lock_guard lock(mutex_);
        wanted_[feed] = page;
        seen_.erase(feed);
    }
    void saw(int feed, int page, Clock::time_point at) {
        std::lock_guard lock(mutex_);
        auto it = wanted_.find(feed);
        if (it == wanted_.end() || it->second != page || seen_.contains(feed)) return;
        seen_[feed] = at;
        changed_.notify_all();
    }
    std::optional<Clock::time_point> seen(int feed) {
        std::lock_guard lock(mutex_);
        auto it = seen_.find(feed);
        if (it == seen_.end()) return std::nullopt;
        return it->second;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int, int> wanted_;               // guarded by mutex_
    std::map<int, Clock::time_point> seen_;   // guarded by mutex_
};

// Records the bound port of each OMT sender, by name.
struct Ports {
    std::mutex mutex;
    std::map<std::string, std::uint16_t> by_name;  // guarded by mutex
};

class PortAnnouncer final : public platform::MdnsAnnouncer {
public:
    explicit PortAnnouncer(std::shared_ptr<Ports> ports) : ports_(std::move(ports)) {}
    std::expected<void, std::string> register_service(const platform::MdnsServiceRecord& record) override {
        std::lock_guard lock(ports_->mutex);
        ports_->by_name[record.instance_name] = record.port;  // "{computer} ({sender})"
        return {};
    }

private:
    std::shared_ptr<Ports> ports_;
};

struct Config {
    FeedMode mode;
    bool presenter;
    bool portrait;
};

struct Figures {
    std::vector<double> head_ms[2];  // audience, presenter: the packet starts to arrive
    std::vector<double> after_ms[2];  // the same from the end of the turn's driver call
    std::vector<double> wire_ms[2];  // the packet (OMT) or send call (NDI) is whole
    std::vector<double> driver_ms;
};

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto at = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(at, v.size() - 1)];
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class Run {
public:
    Run(const Config& config, const platform::DynamicLibrary& ndi_probe) : config_(config) {
        const std::uint32_t h = config.portrait ? 2716 : 1080;  // A4 at 1920 pixels wide
        for (int i = 0; i < 3; ++i) cache_.insert(static_cast<std::uint64_t>(i), std::make_shared<PageImage>(coloured_page(1920, h, i)));
        settings_.mode = config.mode;
        settings_.send_presenter_view = config.presenter;
        settings_.ndi_name = settings_.omt_name = "Bench (Audience)";
        settings_.ndi_presenter_name = settings_.omt_presenter_name = "Bench (Presenter)";
        settings_.ndi_format = settings_.omt_format = {kFeedWidth, kFeedHeight, kFeedFps};
        scene_.cache = &cache_;
        scene_.page_count = 3;
        scene_.generation = 1;
        scene_.loaded = true;
        if (config.mode == FeedMode::Ndi) {
            reinterpret_cast<StandinNdiResetFn>(ndi_probe.symbol("standin_ndi_reset").value())();
            recent_ = reinterpret_cast<StandinNdiRecentFramesFn>(ndi_probe.symbol("standin_ndi_recent_frames").value());
        }
        starters_.ndi = start_ndi_feed;
        starters_.omt = [ports = ports_](const OmtFeedSettings& s) -> std::unique_ptr<OmtFeedSender> {
            OmtSenderHooks hooks;
            hooks.vmx_candidates = std::vector<std::string>{PRALUNE_BUILD_DIR "/standins/vmx/libvmx.so"};
            hooks.announce.announcer = [ports] { return std::make_unique<PortAnnouncer>(ports); };
            return start_omt_feed(s, std::move(hooks));
        };
    }

    ~Run() {
        stop_ = true;
        for (auto& t : watchers_) t.join();
    }

    std::optional<Figures> measure(int turns) {
        const int feeds = config_.presenter ? 2 : 1;
        for (int f = 0; f < feeds; ++f) arrivals_.expect(f, 0), heads_.expect(f, 0);
        frame();
        if (!watch(feeds)) return std::nullopt;
        // The first picture of each feed, then the turns.
        if (!wait_all(feeds, Clock::now(), nullptr)) return std::nullopt;
        std::mt19937 random(7);
        Figures figures;
        for (int turn = 0; turn < turns; ++turn) {
            // Between turns the frames run on; the turn falls at a random point of a frame.
            const auto idle = std::chrono::microseconds(std::uniform_int_distribution<int>(80'000, 140'000)(random));
            run_frames_until(Clock::now() + idle);
            const int page = static_cast<int>(scene_.current_page == 0 ? 1 : 0);
            for (int f = 0; f < feeds; ++f) arrivals_.expect(f, page), heads_.expect(f, page);
            scene_.current_page = static_cast<std::uint64_t>(page);
            const auto key = Clock::now();
            frame();
            figures.driver_ms.push_back(ms(Clock::now() - key));
            if (!wait_all(feeds, key, &figures)) return std::nullopt;
        }
        return figures;
    }

private:
    void frame() {
        last_frame_ = Clock::now();
        (void)drive_network_feeds(ndi_, omt_, settings_, scene_, starters_, last_frame_);
    }

    void run_frames_until(Clock::time_point until) {
        while (Clock::now() < until) {
            const auto next = last_frame_ + kFramePeriod;
            std::this_thread::sleep_until(std::min(next, until));
            if (Clock::now() >= next) frame();
        }
    }

    // Frames run on until every feed showed its page (5 s at most).
    bool wait_all(int feeds, Clock::time_point key, Figures* figures) {
        const auto deadline = Clock::now() + 5s;
        for (;;) {
            bool all = true;
            for (int f = 0; f < feeds; ++f) all = all && arrivals_.seen(f).has_value();
            if (all) break;
            if (Clock::now() > deadline) {
                std::fprintf(stderr, "a feed never showed its page\n");
                return false;
            }
            run_frames_until(Clock::now() + 1ms);
        }
        if (figures) {
            for (int f = 0; f < feeds; ++f) {
                figures->wire_ms[f].push_back(ms(*arrivals_.seen(f) - key));
                figures->head_ms[f].push_back(ms(heads_.seen(f).value_or(*arrivals_.seen(f)) - key));
                figures->after_ms[f].push_back(figures->head_ms[f].back() - figures->driver_ms.back());
            }
        }
        return true;
    }

    bool watch(int feeds) {
        if (config_.mode == FeedMode::Ndi) {
            watchers_.emplace_back([this] { watch_ndi(); });
            return true;
        }
        const char* names[2] = {"Bench (Audience)", "Bench (Presenter)"};
        for (int f = 0; f < feeds; ++f) {
            std::uint16_t port = 0;
            for (const auto deadline = Clock::now() + 5s; port == 0 && Clock::now() < deadline;) {
                {
                    std::lock_guard lock(ports_->mutex);
                    for (const auto& [instance, p] : ports_->by_name) {
                        if (instance.ends_with("(" + std::string(names[f]) + ")")) port = p;
                    }
                }
                if (port == 0) run_frames_until(Clock::now() + 5ms);
            }
            auto receiver = port ? test::OmtTestReceiver::connect(port) : std::nullopt;
            if (!receiver || !receiver->subscribe()) {
                std::fprintf(stderr, "cannot reach the OMT sender %s\n", names[f]);
                return false;
            }
            watchers_.emplace_back([this, f, r = std::make_shared<test::OmtTestReceiver>(std::move(*receiver))] {
                while (!stop_) {
                    const auto packet = r->read_packet(200ms);
                    if (!packet) continue;
                    const auto at = Clock::now();
                    const std::size_t centre = (std::size_t{packet->height / 2} * packet->width + packet->width / 2) * 4;
                    if (packet->payload.size() < centre + 4) continue;
                    const std::uint8_t* p = packet->payload.data() + centre;
                    const int page = page_of(p[0], p[1], p[2]);
                    heads_.saw(f, page, packet->head_at);
                    arrivals_.saw(f, page, at);
                }
            });
        }
        return true;
    }

    void watch_ndi() {
        std::int64_t newest = 0;
        std::vector<StandinNdiFrame> frames(64);
        while (!stop_) {
            const std::size_t n = recent_(frames.data(), frames.size());
            for (std::size_t i = 0; i < n; ++i) {
                const StandinNdiFrame& f = frames[i];
                if (f.received_ns <= newest) continue;
                newest = f.received_ns;
                const Clock::time_point at{std::chrono::nanoseconds(f.received_ns)};
                std::uint8_t bgrx[4];
                std::memcpy(bgrx, &f.centre_pixel, 4);
                arrivals_.saw(f.sender - 1, page_of(bgrx[0], bgrx[1], bgrx[2]), at);
            }
            std::this_thread::sleep_for(500us);
        }
    }

    Config config_;
    PageLruCache cache_;
    NdiOutputs ndi_;
    OmtOutputs omt_;
    FeedSettings settings_;
    FeedScene scene_;
    FeedStarters starters_;
    std::shared_ptr<Ports> ports_ = std::make_shared<Ports>();
    StandinNdiRecentFramesFn recent_ = nullptr;
    Arrivals arrivals_;
    Arrivals heads_;
    Clock::time_point last_frame_;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> watchers_;
};

}  // namespace
}  // namespace pralune

int main(int argc, char** argv) {
    using namespace pralune;
    int turns = 40;
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--turns") turns = std::max(1, std::atoi(argv[i + 1]));
        if (a == "--only") only = argv[i + 1];
    }
    const std::string ndi_file = PRALUNE_BUILD_DIR "/standins/ndi/libndi.so.6";
    set_ndi_runtime_files({ndi_file});
    auto ndi_probe = platform::DynamicLibrary::open(ndi_file);
    if (!ndi_probe) {
        std::fprintf(stderr, "%s\n", ndi_probe.error().c_str());
        return 1;
    }
    std::printf("page turn to the frame on the wire, %u x %u at %u fps, %d turns per row (ms)\n", kFeedWidth,
                kFeedHeight, kFeedFps, turns);
    std::printf("%-4s %-9s %-9s %-9s | %-17s | %-17s | %-24s | %s\n", "", "", "", "", "leaves the sender",
                "after the driver", "received whole", "driver");
    std::printf("%-4s %-9s %-9s %-9s | %8s %8s | %8s %8s | %7s %7s %8s | %s\n", "", "feeds", "page", "feed", "median",
                "p95", "median", "p95", "median", "p95", "max", "median");
    int status = 0;
    for (FeedMode mode : {FeedMode::Omt, FeedMode::Ndi}) {
        if (!only.empty() && only != (mode == FeedMode::Omt ? "omt" : "ndi")) continue;
        for (bool presenter : {false, true}) {
            for (bool portrait : {false, true}) {
                std::optional<Figures> figures;
                {
                    Run run({mode, presenter, portrait}, *ndi_probe);
                    figures = run.measure(turns);
                }
                if (!figures) {
                    status = 1;
                    continue;
                }
                for (int f = 0; f < (presenter ? 2 : 1); ++f) {
                    const auto& h = figures->head_ms[f];
                    const auto& a = figures->after_ms[f];
                    const auto& v = figures->wire_ms[f];
                    std::printf("%-4s %-9s %-9s %-9s | %8.1f %8.1f | %8.1f %8.1f | %7.1f %7.1f %8.1f | %6.1f\n",
                                mode == FeedMode::Omt ? "OMT" : "NDI", presenter ? "both" : "audience",
                                portrait ? "A4" : "landscape", f == 0 ? "audience" : "presenter", percentile(h, 0.5),
                                percentile(h, 0.95), percentile(a, 0.5), percentile(a, 0.95), percentile(v, 0.5),
                                percentile(v, 0.95), percentile(v, 1.0), percentile(figures->driver_ms, 0.5));
                }
                std::fflush(stdout);
            }
        }
    }
    return status;
}
