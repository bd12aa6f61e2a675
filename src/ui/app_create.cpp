#include <imgui.h>

#include "platform/decimal_number.h"
#include "ui/app.h"

namespace pralune::ui {

namespace {

// The second member of the first pair (args[i], args[i + 1]) whose first member is `name`.
std::optional<std::string> pair_value(const std::vector<std::string>& args, std::string_view name) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == name) return args[i + 1];
    }
    return std::nullopt;
}

bool has_argument(const std::vector<std::string>& args, std::string_view name) {
    for (const auto& a : args) {
        if (a == name) return true;
    }
    return false;
}

// What releasing each owning field means. A field of a type without a rule here does not
// compile, so none is skipped.

// The command sender closes, so the render worker leaves its loop and ends on its own.
void release_field(Controller& controller) {
    controller.command_sender.reset();
    controller.result_receiver.reset();
    controller.page_cache.clear();
}

void release_field(RenderProfile& profile) {
    profile.gpu_name.clear();
    profile.gpu_backend.clear();
    profile.mode_label.clear();
}

void release_field(Preferences& preferences) { preferences = Preferences(preferences.language); }

// Senders stop (each waits for its worker); optionals, shared handles and channel ends are
// dropped (a running update check's later send simply fails, the thumbnail worker ends once
// its job channel is empty, and a video player keeps running: only its handles go); texts
// and containers are emptied.
template <class Field>
void release_field(Field& field) {
    if constexpr (requires { field.stop_senders(); }) {
        field.stop_senders();
    } else if constexpr (requires { field.reset(); }) {
        field.reset();
    } else {
        field.clear();
    }
}

}  // namespace

std::optional<std::uint64_t> parse_page_argument(std::string_view text) { return platform::parse_decimal(text); }

App::App(Controller controller_in, RenderProfile profile, Sender<ThumbnailJob> jobs,
         Receiver<ThumbnailResult> results, Preferences preferences_in, AppServices services_in)
    : controller(std::move(controller_in)),
      render_profile(std::move(profile)),
      thumbnail_jobs(std::move(jobs)),
      thumbnail_results(std::move(results)),
      preferences(std::move(preferences_in)),
      audience_queue(std::make_shared<AudienceQueue>()),
      services(std::move(services_in)) {}

App::~App() {
    controller.save_due_session();  // a step of the last frame
    release_in_order();
}

void App::release_in_order(const std::function<void(std::string_view)>& trace) {
#define PRALUNE_APP_RELEASE_FIELD(name, ...) \
    release_field(name);                    \
    if (trace) trace(#name);
    PRALUNE_APP_OWNING_FIELDS(PRALUNE_APP_RELEASE_FIELD)
#undef PRALUNE_APP_RELEASE_FIELD
}

std::unique_ptr<App> create_app(AppServices services, Clock::time_point now) {
    // 1. Font.
    FontSet fonts;
    const bool have_gui = ImGui::GetCurrentContext() != nullptr;
    if (have_gui) {
        std::optional<FontChoice> choice = services.choose_font ? services.choose_font() : std::nullopt;
        install_fonts(fonts, choice ? std::make_shared<const FontChoice>(std::move(*choice)) : nullptr);
    }
    // 2. Channels D (commands), E (results), F (thumbnail jobs), G (thumbnail results).
    auto [command_sender, command_receiver] = make_channel<RenderCommand>();
    auto [result_sender, result_receiver] = make_channel<RenderResult>();
    auto [job_sender, job_receiver] = make_channel<ThumbnailJob>();
    auto [thumb_result_sender, thumb_result_receiver] = make_channel<ThumbnailResult>();
    // 3. Render profile and the GPU flag.
    RenderProfile profile = services.detect_render_profile ? services.detect_render_profile() : RenderProfile::detect(std::nullopt);
    const bool gpu = profile.mode_label.find("GPU") != std::string::npos;
    // 4. Both workers, detached.
    if (services.start_render_worker) {
        services.start_render_worker(RenderWorkerArgs{std::move(result_sender), std::move(command_receiver), gpu});
    }
    if (services.start_thumbnail_worker) {
        services.start_thumbnail_worker(ThumbnailWorkerArgs{std::move(thumb_result_sender), std::move(job_receiver)});
    }
    // 5. Render width from a first enumeration, then discarded.
    const std::uint64_t render_width =
        primary_render_width(services.enumerate_monitors ? services.enumerate_monitors() : std::vector<MonitorInfo>{});
    // 6. Stale session file.
    delete_session_file(services.state_environment);
    // 7. Controller.
    Controller controller(std::move(command_sender), std::move(result_receiver), render_width,
                          services.state_environment);
    // 8. "--pdf", then "--page" (searched from the start, only its first pair counts).
    const auto& args = services.args;
    if (auto pdf = pair_value(args, "--pdf")) {
        controller.open_pdf(*pdf);
        if (auto page = pair_value(args, "--page")) {
            if (auto n = parse_page_argument(*page); n && *n > 0) {
                controller.current_page = *n - 1;
                // The open wrote page 0; record the page that will be shown.
                controller.save_session();
            }
        }
    }
    // 9. The kept monitor list.
    std::vector<MonitorInfo> monitors =
        services.enumerate_monitors ? services.enumerate_monitors() : std::vector<MonitorInfo>{};
    // 10. QA capture path.
    std::optional<std::filesystem::path> qa_path;
    if (auto shot = pair_value(args, "--qa-capture")) qa_path = *shot;
    const bool qa_mode = has_argument(args, "--qa-capture");
    // 11-14. Times and the first update check (never in QA mode).
    std::optional<Receiver<update::UpdateStatus>> update_receiver;
    if (!qa_mode && services.start_update_check) update_receiver = services.start_update_check();
    // 16-17. Language and preferences.
    std::optional<std::string> tag = services.env ? platform::preferred_ui_language(services.env) : std::nullopt;
    const Language language = language_from_tag(tag ? std::optional<std::string_view>(*tag) : std::nullopt);
    Preferences preferences(language);

    auto app = std::make_unique<App>(std::move(controller), std::move(profile), std::move(job_sender),
                                     std::move(thumb_result_receiver), std::move(preferences), std::move(services));
    app->qa_capture_path = std::move(qa_path);
    app->update_receiver = std::move(update_receiver);
    app->status_text = qa_mode ? "Demonstração local · PDF de exemplo" : "Verificando atualizações…";
    app->monitors = std::move(monitors);
    app->started_at = now;
    app->last_update_check = now;
    app->monitors_enumerated_at = now;
    if (have_gui) {
        app->fonts = std::move(fonts);
        ImGui::GetIO().UserData = &app->fonts;
    }
    return app;
}

}  // namespace pralune::ui
