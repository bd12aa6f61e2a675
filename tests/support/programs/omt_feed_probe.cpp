// Runs inside a private network namespace (only loopback, with a multicast route) with the
// stand-in codec on the library path, and plays an operator who chooses OMT and a receiver
// who finds the feed by its multicast DNS announcement: the receiver subscribes and gets
// the current slide; then the quality changes, and the receiver finds the restarted sender
// and gets the slide again. Writes to the file named by its argument one line per event:
//   announce <port>             an announcement of the sender's service
//   packet <port> <w>x<h> <b> <g> <r> <a>   the first packet from that port, its first pixel
//   restart                     the quality was changed here
//   error <text>                a feed error
//   <codec journal line>        every "create" the codec saw
// It refuses to run (exit code 7) where any interface but loopback exists.
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "omt_output/omt_feed_sender.h"
#include "outputs/feed_driver.h"
#include "platform/dynamic_library.h"
#include "support/dns_test_messages.h"
#include "support/namespace_multicast.h"
#include "support/omt_test_receiver.h"

using namespace pralune;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The port of the first live announcement of the sender named Didev.
std::optional<std::uint16_t> announced_port(int listener, std::chrono::milliseconds within) {
    std::optional<std::uint16_t> port;
    test::collect_mdns_responses(listener, within, [&](std::span<const std::uint8_t> bytes) {
        const auto message = test::decode_dns_test_message(bytes);
        if (!message) return true;
        for (const auto& r : message->answers) {
            if (r.type == 33 && r.ttl > 0 && r.name.find("(Didev)") != std::string::npos) port = r.port;
        }
        return !port;
    });
    return port;
}

PageImage slide() {
    PageImage image{std::vector<std::uint8_t>(64 * 36 * 4), 64, 36};
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = 10;
        image.pixels[i + 1] = 120;
        image.pixels[i + 2] = 230;
        image.pixels[i + 3] = 255;
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    if (!test::only_loopback()) return 7;
    std::ofstream out(argv[1]);
    // Held for the whole run, so the journal outlives each sender's load and release.
    auto codec = platform::DynamicLibrary::open("libvmx.so");
    if (!codec) {
        out << "error " << codec.error() << '\n';
        return 3;
    }
    const int listener = test::open_mdns_listener();
    if (listener < 0) return 4;

    PageLruCache cache;
    cache.insert(0, std::make_shared<PageImage>(slide()));
    FeedSettings settings;
    settings.mode = FeedMode::Omt;
    settings.omt_name = "Didev";
    settings.omt_format = {64, 36, 30};
    settings.omt_quality = 1;
    FeedScene scene;
    scene.cache = &cache;
    scene.page_count = 1;
    scene.generation = 1;
    scene.loaded = true;
    NdiOutputs ndi;
    OmtOutputs omt;
    const FeedStarters starters{{}, [](const OmtFeedSettings& s) { return start_omt_feed(s); }};
    auto frame = [&] { drive_network_feeds(ndi, omt, settings, scene, starters, Clock::now()); };

    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            // Let the first sender's second announcement pass before it goes.
            announced_port(listener, 1200ms);
            settings.omt_quality = 2;
            out << "restart\n";
        }
        frame();
        const auto port = announced_port(listener, 5000ms);
        if (!port) break;
        out << "announce " << *port << '\n';
        auto receiver = test::OmtTestReceiver::connect(*port);
        if (!receiver || !receiver->subscribe()) break;
        const auto deadline = Clock::now() + 5s;
        while (Clock::now() < deadline) {
            frame();
            if (auto p = receiver->read_packet(50ms)) {
                out << "packet " << *port << ' ' << p->width << 'x' << p->height;
                for (std::size_t i = 0; i < 4 && i < p->payload.size(); ++i) out << ' ' << int(p->payload[i]);
                out << '\n';
                break;
            }
        }
        if (omt.audience_error) out << "error " << *omt.audience_error << '\n';
    }
    settings.mode = FeedMode::Off;
    frame();

    auto journal = codec->symbol("standin_vmx_journal");
    if (journal) {
        const std::string lines = reinterpret_cast<const char* (*)()>(*journal)();
        std::size_t at = 0;
        while (at < lines.size()) {
            const std::size_t end = lines.find('\n', at);
            const std::string line = lines.substr(at, end - at);
            if (line.rfind("create", 0) == 0) out << line << '\n';
            at = end == std::string::npos ? lines.size() : end + 1;
        }
    }
    return out.good() ? 0 : 6;
}
