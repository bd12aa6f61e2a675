#include "ndi_output/ndi_worker.h"

#include <chrono>

#include "outputs/frame_pacer.h"

namespace pralune {
namespace {

std::chrono::nanoseconds frame_period(std::uint32_t fps) {
    const std::uint64_t f = fps == 0 ? 1 : fps;
    return std::chrono::nanoseconds((1'000'000'000ull + f / 2) / f);
}

}  // namespace

void ndi_worker(Sender<NdiStartResult> handshake, std::string name, std::shared_ptr<std::atomic<bool>> stop,
                std::shared_ptr<NdiFrameSlot> slot, const NdiRuntimeApi& api,
                std::optional<std::chrono::nanoseconds> repeat_period) {
    NdiCreateRecord create;
    create.source_name = name.c_str();
    create.groups = nullptr;
    create.clock_video = false;  // pacing comes from this thread's deadlines
    create.clock_audio = false;
    const NdiSendInstance instance = api.send_create(&create);
    if (instance == nullptr) {
        (void)handshake.send(std::unexpected(std::string("NDI: falha ao criar sender: ") + "SendCreateError"));
        return;
    }
    // A start that gave up no longer listens; `stop` is then already set.
    (void)handshake.send(NdiStartResult{});

    FramePacer pacer(frame_period(1), FramePacer::Clock::now());
    bool on_schedule = true;  // else a new picture is what woke this pass
    while (!stop->load(std::memory_order_relaxed)) {
        const auto woke = FramePacer::Clock::now();
        std::uint32_t fps = 1;
        std::uint64_t sent_generation = 0;
        {
            std::lock_guard lock(slot->mutex);
            NdiTallyRecord tally;
            if (api.send_get_tally(instance, &tally, 0)) {
                slot->on_program = tally.on_program;
                slot->on_preview = tally.on_preview;
            }
            NdiVideoFrameRecord frame;
            frame.width = static_cast<std::int32_t>(slot->width);
            frame.height = static_cast<std::int32_t>(slot->height);
            frame.fourcc = kNdiFourccBgrx;
            frame.frame_rate_numerator = static_cast<std::int32_t>(slot->fps);
            frame.frame_rate_denominator = 1;
            frame.picture_aspect_ratio = static_cast<float>(slot->width) / static_cast<float>(slot->height);
            frame.frame_format = kNdiFormatProgressive;
            frame.timecode = 0;
            frame.data = slot->pixels.data();
            frame.line_stride = static_cast<std::int32_t>(slot->width * 4);
            frame.metadata = nullptr;
            frame.timestamp = kNdiTimestampUndefined;
            // The runtime reads the pixels during the call, so the lock stays held.
            api.send_video_v2(instance, &frame);
            fps = slot->fps;
            sent_generation = slot->generation;
        }
        pacer.set_period(repeat_period.value_or(frame_period(fps)));
        if (on_schedule) pacer.sent_on_schedule(woke);
        else pacer.sent_out_of_turn(woke);
        // Until the next deadline, or at once when a new picture is written: a page turn
        // does not wait out the rest of a frame period.
        std::unique_lock lock(slot->mutex);
        on_schedule = !slot->changed.wait_until(lock, pacer.deadline(), [&] {
            return stop->load(std::memory_order_relaxed) || slot->generation != sent_generation;
        });
    }
    api.send_destroy(instance);
}

}  // namespace pralune
