/*
 * Fills an AppServices with the callables and values that tie the interface to the real platform:
 * dialogs, fonts, monitors, workers and the update check. The dialogs, workers and lookups sit in
 * lambdas that run when the App calls them, so building the struct opens no dialog and starts no
 * thread. The arguments, the state environment and the QA deadline are settled at once. A dialog
 * or font lookup that fails is logged here and gives an empty result, so callers need no error
 * path for it.
 */
#include "platform/browser_link.h"
#include "platform/decimal_number.h"
#include "platform/file_dialog.h"
#include "platform/font_fallback.h"
#include "platform/font_folders.h"
#include "platform/gpu_adapter.h"
#include "platform/log.h"
#include "platform/threads.h"
#include "controller/thumbnail_worker.h"
#include "ui/app.h"
#include "update/update_fetch.h"

namespace pralune::ui {

namespace {

// A dialog program that cannot start counts as a cancelled dialog, with one error record.
std::optional<std::string> pick_file(const std::optional<platform::FileFilter>& filter) {
    auto chosen = platform::pick_one_file(filter);
    if (!chosen) {
        platform::log_error("[pralune::ui] " + chosen.error());
        return std::nullopt;
    }
    return *chosen;
}

std::vector<std::string> pick_pdf_files() {
    auto chosen = platform::open_file_dialog(platform::FileFilter{"PDF", "pdf"}, platform::DialogChoice::SeveralFiles);
    if (!chosen) {
        platform::log_error("[pralune::ui] " + chosen.error());
        return {};
    }
    return std::move(*chosen);
}

}  // namespace

AppServices production_services(std::vector<std::string> args, const platform::GpuInfo& gpu,
                                const platform::FramePort& port) {
    AppServices s;
    s.args = std::move(args);
    // Holds the port by reference, so the port must outlive the services; the next lambda captures
    // its own copy of the GPU description.
    s.enumerate_monitors = [&port] { return enumerate_monitors(port); };
    s.detect_render_profile = [gpu] {
        return RenderProfile::detect(platform::gl_adapter(gpu.renderer, gpu.vendor, gpu.driver));
    };
    s.start_render_worker = [](RenderWorkerArgs args) { pralune::start_render_worker(std::move(args)); };
    s.start_thumbnail_worker = [](ThumbnailWorkerArgs args) {
        // Shared ownership keeps the arguments alive after this lambda returns and lets the
        // thread's closure be copied, even if the arguments themselves can only be moved.
        auto owned = std::make_shared<ThumbnailWorkerArgs>(std::move(args));
        platform::spawn_detached([owned] {
            // Thumbnails are made in the background; their helper processes inherit the priority.
            if (auto lowered = platform::run_in_background(); !lowered) {
                platform::log_warn("[pralune::ui] The thumbnail worker runs at the normal priority: " + lowered.error());
            }
            // Moves out of the shared arguments, so the closure is good for one run.
            thumbnail_worker(std::move(*owned));
        });
    };
    s.start_update_check = [] { return update::start_update_check(); };
    s.choose_font = [] { return choose_interface_font(interface_font_candidates(), platform::system_font_folders()); };
    s.fallback_fonts = [] {
        auto fonts = platform::system_fallback_fonts();
        if (fonts) return std::move(*fonts);
        platform::log_error("[pralune::ui] No fallback fonts: " + fonts.error());
        return std::vector<platform::FallbackFont>{};
    };
    s.env = platform::read_process_env;
    s.state_environment = StateEnvironment::system();
    s.pick_pdf_file = [] { return pick_file(platform::FileFilter{"PDF", "pdf"}); };
    s.pick_pdf_files = [] { return pick_pdf_files(); };
    s.pick_video_file = [] { return pick_file(platform::FileFilter{"MP4", "mp4"}); };
    s.pick_any_file = [] { return pick_file(std::nullopt); };
    s.open_link = [](std::string_view address) { return platform::open_in_browser(address); };
    // Window tests shorten the QA deadline; whole seconds, 1 to 600.
    if (auto seconds = platform::read_process_env("PRALUNE_QA_DEADLINE_S")) {
        // With 90 the deadline becomes 90 seconds; 0, 601 or text that does not parse leaves the
        // struct's own value in place.
        const auto value = platform::parse_decimal(*seconds);
        if (value && *value >= 1 && *value <= 600) s.qa_deadline = std::chrono::seconds(*value);
    }
    return s;
}

}  // namespace pralune::ui
