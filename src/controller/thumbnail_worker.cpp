/*
 * Takes jobs from a channel, runs the helper for each and sends back the picture or error text
 * with the job's path and kind.
 */
#include "controller/thumbnail_worker.h"

#include "controller/thumbnail_helper.h"

namespace pralune {

void thumbnail_worker(ThumbnailWorkerArgs args) {
    while (auto job = args.job_receiver.recv()) {
        auto image = spawn_thumbnail_helper(job->path, job->width, args.helper);
        (void)args.result_sender.send(
            ThumbnailResult{std::move(job->path), std::move(image), job->is_thumbnail});
    }
}

}  // namespace pralune
