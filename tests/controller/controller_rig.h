#pragma once
// A Controller whose worker side is played by the test: it reads the commands sent and
// delivers results by hand. The session file goes to a scratch folder.
#include <string>
#include <vector>

#include "controller/controller.h"
#include "support/render_text.h"
#include "support/scratch_dir.h"

namespace pralune::test {

inline StateEnvironment state_in(const std::filesystem::path& folder) {
    return {[folder](const char* name) -> std::optional<std::string> {
                if (std::string_view(name) == "BRISQUEL_STATE_DIR") return folder.string();
                return std::nullopt;
            },
            [folder] { return folder; }};
}

struct ControllerRig {
    ScratchDir scratch;
    Receiver<RenderCommand> commands;
    Sender<RenderResult> results;
    Controller controller;
    int repaints = 0;

    explicit ControllerRig(std::uint64_t width = 1920) : ControllerRig(make_channel<RenderCommand>(), make_channel<RenderResult>(), width) {}

    std::filesystem::path state_folder() const { return scratch.path() / "state"; }
    std::filesystem::path session_file() const { return state_folder() / "session_save.txt"; }

    // A regular file in the scratch folder.
    std::string pdf(const std::string& name) const { return scratch.write(name, "%PDF-1.4\n").string(); }

    // Everything sent since the last call, described.
    std::vector<std::string> sent() {
        std::vector<std::string> out;
        while (auto c = commands.try_recv()) out.push_back(describe(*c));
        return out;
    }

    void deliver(RenderResult result) {
        (void)results.send(std::move(result));
        controller.poll_worker_results([this] { ++repaints; });
    }

    // Opens a one-entry playlist and answers the open with `pages`; clears what was sent.
    void open_loaded(std::uint64_t pages, const std::string& name = "deck.pdf") {
        controller.open_pdf(pdf(name));
        deliver(render_result::DocumentOpened{controller.generation, pages});
        (void)sent();
        repaints = 0;
    }

private:
    ControllerRig(std::pair<Sender<RenderCommand>, Receiver<RenderCommand>> c,
                  std::pair<Sender<RenderResult>, Receiver<RenderResult>> r, std::uint64_t width)
        : commands(std::move(c.second)),
          results(std::move(r.first)),
          controller(std::move(c.first), std::move(r.second), width, state_in(state_folder())) {}
};

}  // namespace pralune::test
