#pragma once
// A render worker on a joinable thread with its own work lock (so a test that poisons it
// leaves the process-wide lock alone). The test holds the controller's two channel ends.
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/threads.h"
#include "render_engine/render_worker.h"
#include "render_text.h"

namespace pralune::test {

struct WorkerRun {
    platform::PoisonableMutex lock;
    Sender<RenderCommand> commands;
    Receiver<RenderResult> results;
    std::thread thread;

    explicit WorkerRun(PdfEngineFactory factory, bool gpu = false) {
        auto [command_tx, command_rx] = make_channel<RenderCommand>();
        auto [result_tx, result_rx] = make_channel<RenderResult>();
        commands = std::move(command_tx);
        results = std::move(result_rx);
        auto args = std::make_shared<RenderWorkerArgs>(RenderWorkerArgs{std::move(result_tx), std::move(command_rx), gpu});
        thread = platform::spawn_joinable(
            [this, args, factory = std::move(factory)] { render_worker(std::move(*args), factory, lock); });
    }
    WorkerRun(const WorkerRun&) = delete;
    WorkerRun& operator=(const WorkerRun&) = delete;
    ~WorkerRun() {
        commands.reset();
        results.reset();
        if (thread.joinable()) thread.join();
    }

    // Sends every command, lets the worker run dry and end, and gives its answers.
    std::vector<RenderResult> serve(const std::vector<RenderCommand>& sequence) {
        for (const auto& c : sequence) (void)commands.send(c);
        commands.reset();
        thread.join();
        std::vector<RenderResult> answers;
        while (auto r = results.try_recv()) answers.push_back(std::move(*r));
        return answers;
    }

    std::vector<std::string> serve_described(const std::vector<RenderCommand>& sequence) {
        std::vector<std::string> answers;
        for (const auto& r : serve(sequence)) answers.push_back(describe(r));
        return answers;
    }
};

}  // namespace pralune::test
