/*
 * Opens the main window and turns the way it ended into a result. The window shell calls the
 * lambda with a port and the GPU's description; the lambda builds the services and hands back the
 * App. What it leaves in the two captured locals is read after the shell has returned.
 */
#include "ui/run_native_app.h"

#include <fmt/format.h>

#include "platform/process_arguments.h"
#include "platform/version.h"
#include "platform_window/window_shell.h"
#include "ui/app.h"

namespace pralune {

std::expected<void, NativeAppFailure> run_native_app() {
    using namespace ui;
    platform::WindowOptions options;
    options.title = fmt::format("Brisquel · {}", version_text());
    options.inner_width = 1268;
    options.inner_height = 844;
    options.min_width = 1268;
    options.min_height = 844;
    options.app_name = "Pralune";
    std::shared_ptr<QaOutcome> qa;
    bool qa_mode = false;
    auto ran = platform::run_window_shell(options, [&](platform::FramePort& port, const platform::GpuInfo& gpu) {
        AppServices services = production_services(platform::process_arguments(), gpu, port);
        // Taken before the services are moved into the App; the shared pointer keeps the outcome
        // readable once the App is gone.
        qa = services.qa_outcome;
        std::unique_ptr<App> app = create_app(std::move(services));
        qa_mode = app->qa_capture_path.has_value();
        return std::unique_ptr<platform::ShellApp>(std::move(app));
    });
    if (!ran) return std::unexpected(NativeAppFailure{NativeAppFailure::Kind::WindowShell, ran.error()});
    // A QA run is judged by its picture: no file written means it failed.
    if (qa_mode && qa && !qa->written) {
        return std::unexpected(NativeAppFailure{
            NativeAppFailure::Kind::QaCapture,
            qa->failure.value_or("QA capture: the window closed before the screenshot was written")});
    }
    return {};
}

}  // namespace pralune
