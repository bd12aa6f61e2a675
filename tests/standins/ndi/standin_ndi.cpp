// Stand-in for the NDI runtime: the entry points the program looks up, recording what it
// is handed. Written from the program's expectations; the frame record layout is declared
// here again, on its own, so that a field out of order in the program shows in the tests.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "standin_ndi_probe.h"

namespace {

struct CreateRecord {
    const char* name;
    const char* groups;
    bool clock_video;
    bool clock_audio;
};

struct TallyRecord {
    bool on_program;
    bool on_preview;
};

// Read straight from the caller's memory, so order and types are the contract. On a 64-bit build
// the seven 4-byte fields end at offset 28 and padding puts `timecode` at 32.
struct VideoFrameRecord {
    std::int32_t xres;
    std::int32_t yres;
    std::uint32_t fourcc;
    std::int32_t frame_rate_n;
    std::int32_t frame_rate_d;
    float picture_aspect_ratio;
    std::int32_t frame_format_type;
    std::int64_t timecode;
    std::uint8_t* data;
    std::int32_t line_stride_in_bytes;
    const char* metadata;
    std::int64_t timestamp;
};

// What the opaque sender handle points to. Ids restart after a reset, so a sender that outlives
// one can share its id with a newer sender.
struct Instance {
    int id;
};

// Limits the kept frame fields; pixels are kept for the newest frame only.
constexpr std::size_t kKeptFrames = 512;

// Everything here is read and written under `mutex`, because senders and the test may call from
// different threads.
struct Record {
    std::mutex mutex;
    StandinNdiCounts counts{};
    bool any_create = false;
    StandinNdiCreate create{};
    std::deque<StandinNdiFrame> frames;
    std::vector<std::uint8_t> last_pixels;
    bool tally_pending = false;
    TallyRecord tally{};
    bool hold_creation = false;
    std::uint64_t held_creates = 0;  // apart from `counts`, which a reset clears under a waiting creation
    std::condition_variable hold_lifted;
    // Starts true and is only ever lowered by a poll, so zero-initialisation alone would report a
    // dirty record before any poll.
    Record() { counts.tally_record_came_cleared = true; }
};

Record& record() {
    static Record r;
    return r;
}

// Compares the whole value, so one setting fails exactly one step.
bool failing(const char* step) {
    const char* fail = std::getenv("PRALUNE_STANDIN_NDI_FAIL");
    return fail != nullptr && std::strcmp(fail, step) == 0;
}

std::int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) bool NDIlib_is_supported_CPU() {
    std::lock_guard lock(record().mutex);
    // Counted before the outcome is decided, so a refused check counts too.
    ++record().counts.cpu_checks;
    return !failing("cpu");
}

__attribute__((visibility("default"))) bool NDIlib_initialize() {
    std::lock_guard lock(record().mutex);
    ++record().counts.initializations;
    return !failing("initialize");
}

__attribute__((visibility("default"))) void* NDIlib_send_create(const CreateRecord* create) {
    // A unique_lock because the wait below has to release the mutex; otherwise the call that lifts
    // the hold could not get in.
    std::unique_lock lock(record().mutex);
    Record& r = record();
    if (r.hold_creation) {
        ++r.held_creates;
        // The predicate is checked again after each wake-up, so a spurious one, or a hold set
        // again meanwhile, keeps the creation waiting.
        r.hold_lifted.wait(lock, [&] { return !r.hold_creation; });
        --r.held_creates;
    }
    // Checked after the hold. A failed creation leaves the previous creation record and the count
    // of creations as they were.
    if (failing("create") || create == nullptr) return nullptr;
    r.any_create = true;
    std::memset(&r.create, 0, sizeof r.create);
    // Copies at most 255 characters into the cleared 256-byte field, so the last byte stays zero
    // and long names are cut.
    if (create->name != nullptr) std::strncpy(r.create.name, create->name, sizeof r.create.name - 1);
    r.create.groups_null = create->groups == nullptr;
    r.create.clock_video = create->clock_video;
    r.create.clock_audio = create->clock_audio;
    ++r.counts.creates;
    // The count was just raised, so the first sender after a reset gets id 1.
    return new Instance{static_cast<int>(r.counts.creates)};
}

__attribute__((visibility("default"))) bool NDIlib_send_get_tally(void* instance, TallyRecord* tally,
                                                                  std::uint32_t timeout_ms) {
    std::lock_guard lock(record().mutex);
    Record& r = record();
    ++r.counts.tally_polls;
    // The timeout is only recorded: the poll answers at once instead of waiting for a change.
    r.counts.last_tally_timeout_ms = timeout_ms;
    if (instance == nullptr || tally == nullptr) return false;
    // Looks at what the caller left in the record before it is overwritten. One dirty record keeps
    // the flag false until the next reset.
    if (tally->on_program || tally->on_preview) r.counts.tally_record_came_cleared = false;
    if (!r.tally_pending) return false;
    *tally = r.tally;
    // Each tally that is set gets reported once; later polls return false and leave the caller's
    // record alone.
    r.tally_pending = false;
    return true;
}

__attribute__((visibility("default"))) void NDIlib_send_send_video_v2(void* instance, const VideoFrameRecord* frame) {
    if (instance == nullptr || frame == nullptr) return;
    StandinNdiFrame f{};
    f.width = frame->xres;
    f.height = frame->yres;
    f.fourcc = frame->fourcc;
    f.rate_numerator = frame->frame_rate_n;
    f.rate_denominator = frame->frame_rate_d;
    f.aspect = frame->picture_aspect_ratio;
    f.frame_format = frame->frame_format_type;
    f.timecode = frame->timecode;
    f.data_null = frame->data == nullptr;
    f.line_stride = frame->line_stride_in_bytes;
    f.metadata_null = frame->metadata == nullptr;
    f.timestamp = frame->timestamp;
    // Taken before the lock, so waiting for another thread does not delay the arrival time.
    f.received_ns = steady_ns();
    f.sender = static_cast<const Instance*>(instance)->id;
    // Assumes 4 bytes per pixel. For 1920x1080 with a stride of 7680 the offset is 540 * 7680 +
    // 960 * 4 = 4151040. Without usable data or sizes the pixel stays 0.
    if (frame->data != nullptr && frame->xres > 0 && frame->yres > 0 && frame->line_stride_in_bytes > 0) {
        std::memcpy(&f.centre_pixel,
                    frame->data + static_cast<std::ptrdiff_t>(frame->yres / 2) * frame->line_stride_in_bytes +
                        static_cast<std::ptrdiff_t>(frame->xres / 2) * 4,
                    4);
    }
    std::lock_guard lock(record().mutex);
    Record& r = record();
    ++r.counts.frames;
    r.frames.push_back(f);
    if (r.frames.size() > kKeptFrames) r.frames.pop_front();
    // The runtime may read the pixels only during the call: copy them now.
    if (frame->data != nullptr && frame->yres > 0 && frame->line_stride_in_bytes > 0) {
        const std::size_t bytes = static_cast<std::size_t>(frame->yres) * static_cast<std::size_t>(frame->line_stride_in_bytes);
        r.last_pixels.assign(frame->data, frame->data + bytes);
    } else {
        // Keeps the pixels of an earlier frame from being paired with the fields of this one.
        r.last_pixels.clear();
    }
}

__attribute__((visibility("default"))) void NDIlib_send_destroy(void* instance) {
    std::lock_guard lock(record().mutex);
    ++record().counts.destroys;
    delete static_cast<Instance*>(instance);
}

// Test-only entry points (standin_ndi_probe.h).

__attribute__((visibility("default"))) void standin_ndi_reset() {
    std::lock_guard lock(record().mutex);
    Record& r = record();
    r.counts = StandinNdiCounts{};
    r.counts.tally_record_came_cleared = true;
    // The old creation record stays in place; this flag is what tells a reader to disregard it.
    r.any_create = false;
    r.frames.clear();
    r.last_pixels.clear();
    r.tally_pending = false;
    r.hold_creation = false;
    // Creations waiting on the hold go on once the lock is free, and are then counted in the fresh
    // counts.
    r.hold_lifted.notify_all();
}

__attribute__((visibility("default"))) void standin_ndi_counts(StandinNdiCounts* out) {
    std::lock_guard lock(record().mutex);
    *out = record().counts;
    // The live number is kept outside `counts`, so it has to be filled in after the copy.
    out->held_creates = record().held_creates;
}

__attribute__((visibility("default"))) bool standin_ndi_last_create(StandinNdiCreate* out) {
    std::lock_guard lock(record().mutex);
    *out = record().create;
    return record().any_create;
}

__attribute__((visibility("default"))) std::size_t standin_ndi_last_frame(StandinNdiFrame* fields, std::uint8_t* pixels,
                                                                          std::size_t capacity) {
    std::lock_guard lock(record().mutex);
    Record& r = record();
    if (r.frames.empty()) return 0;
    *fields = r.frames.back();
    const std::size_t n = std::min(capacity, r.last_pixels.size());
    if (n > 0) std::memcpy(pixels, r.last_pixels.data(), n);
    return n;
}

__attribute__((visibility("default"))) std::size_t standin_ndi_recent_frames(StandinNdiFrame* out, std::size_t capacity) {
    std::lock_guard lock(record().mutex);
    Record& r = record();
    const std::size_t n = std::min(capacity, r.frames.size());
    // Starts n from the end: with 5 frames and a capacity of 3 it copies indexes 2, 3 and 4.
    for (std::size_t i = 0; i < n; ++i) out[i] = r.frames[r.frames.size() - n + i];
    return n;
}

__attribute__((visibility("default"))) void standin_ndi_set_tally(bool on_program, bool on_preview) {
    std::lock_guard lock(record().mutex);
    // A second tally set before a poll replaces the first, which is then not reported.
    record().tally = TallyRecord{on_program, on_preview};
    record().tally_pending = true;
}

__attribute__((visibility("default"))) void standin_ndi_hold_creation(bool hold) {
    std::lock_guard lock(record().mutex);
    record().hold_creation = hold;
    record().hold_lifted.notify_all();
}
}
