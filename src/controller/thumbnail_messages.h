#pragma once
// Jobs and results between the UI thread and the thumbnail worker.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/channel.h"
#include "render_engine/page_image.h"

namespace pralune {

struct ThumbnailJob {
    std::string path;          // the PDF file
    std::uint64_t width = 0;   // pixels: 360 for a playlist thumbnail, the render width for a preview
    bool is_thumbnail = true;  // false for the next-PDF preview
};

struct ThumbnailResult {
    std::string path;
    std::expected<SharedPageImage, std::string> image;  // the first page, or the error text
    bool is_thumbnail = true;
};

// How the helper process is run. The defaults are the production ones; tests swap the
// program and shorten the timeout.
struct ThumbnailHelperConfig {
    std::string exe_path;                               // empty: the running program itself
    std::chrono::milliseconds timeout{25'000};          // the helper is killed after this
    std::chrono::milliseconds poll_interval{25};
    std::filesystem::path folder;                       // empty: the private temporary folder
    // The clock the timeout is read on; empty: the steady clock. Lets a test say when the
    // timeout has passed instead of waiting it out.
    std::function<std::chrono::steady_clock::time_point()> now{};
};

// What the worker thread receives and owns.
struct ThumbnailWorkerArgs {
    Sender<ThumbnailResult> result_sender;
    Receiver<ThumbnailJob> job_receiver;
    ThumbnailHelperConfig helper{};
};

}  // namespace pralune
