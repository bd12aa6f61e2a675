#include <spdlog/spdlog.h>

#include <cstdlib>

#include "platform/file_dialog.h"
#include "platform/font_folders.h"
#include "platform/gpu_adapter.h"
#include "platform/threads.h"
#include "controller/thumbnail_worker.h"
#include "ui/app.h"
#include "update/update_fetch.h"

namespace pralune::ui {

namespace {

// A dialog program that cannot start counts as a cancel; the operator's log says why.
std::vector<std::string> pdf_dialog(platform::DialogChoice choice) {
    auto chosen = platform::open_file_dialog(platform::FileFilter{"PDF", "pdf"}, choice);
    if (chosen) return std::move(*chosen);
    spdlog::error("[pralune::ui] File dialog: {}", chosen.error());
    return {};
}

}  // namespace

AppServices production_services(std::vector<std::string> args, const platform::GpuInfo& gpu) {
    AppServices s;
    s.args = std::move(args);
    s.enumerate_monitors = [] { return enumerate_monitors(); };
    s.detect_render_profile = [gpu] {
        return RenderProfile::detect(platform::gl_adapter(gpu.renderer, gpu.vendor));
    };
    s.start_render_worker = [](RenderWorkerArgs args) { pralune::start_render_worker(std::move(args)); };
    s.start_thumbnail_worker = [](ThumbnailWorkerArgs args) {
        auto owned = std::make_shared<ThumbnailWorkerArgs>(std::move(args));
        platform::spawn_detached([owned] { thumbnail_worker(std::move(*owned)); });
    };
    s.start_update_check = [] { return update::start_update_check(); };
    s.choose_font = [] { return choose_interface_font(interface_font_candidates(), platform::system_font_folders()); };
    s.env = platform::read_process_env;
    s.state_environment = StateEnvironment::system();
    s.pick_pdf_file = [] {
        std::vector<std::string> chosen = pdf_dialog(platform::DialogChoice::OneFile);
        return chosen.empty() ? std::nullopt : std::optional<std::string>(std::move(chosen.front()));
    };
    s.pick_pdf_files = [] { return pdf_dialog(platform::DialogChoice::SeveralFiles); };
    // Window tests shorten the QA deadline; whole seconds, 1 to 600.
    if (auto seconds = platform::read_process_env("PRALUNE_QA_DEADLINE_S")) {
        char* end = nullptr;
        const long value = std::strtol(seconds->c_str(), &end, 10);
        if (end && *end == '\0' && value >= 1 && value <= 600) s.qa_deadline = std::chrono::seconds(value);
    }
    return s;
}

}  // namespace pralune::ui
