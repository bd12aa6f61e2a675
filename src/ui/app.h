#pragma once
// The operator application: the one record of the whole operator-side state, built once by
// create_app and advanced once per frame of the main window by App::update.
//
// Threads: UI thread only. The workers are reached through channels, the audience window
// through the shared audience queue.
#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "controller/controller.h"
#include "controller/render_profile.h"
#include "controller/thumbnail_messages.h"
#include "outputs/network_outputs.h"
#include "platform/process.h"
#include "platform/program_search.h"
#include "platform/ui_language.h"
#include "platform_window/window_shell.h"
#include "render_engine/render_worker.h"
#include "ui/audience_queue.h"
#include "ui/fonts.h"
#include "ui/layout.h"
#include "ui/monitors.h"
#include "ui/network_feeds.h"
#include "ui/page_pictures.h"
#include "ui/pen_input.h"
#include "ui/preferences.h"
#include "update/update_status.h"

namespace pralune::ui {

using Clock = std::chrono::steady_clock;

// A decoded picture in the PageImage pixel form (premultiplied RGBA, rows top to bottom).
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// How a QA capture run ended; read by run_native_app after the window closed.
struct QaOutcome {
    bool written = false;
    std::optional<std::string> failure;  // set when the capture failed or never happened
};

// What create_app and the per-frame update reach outside the App. Tests replace them.
struct AppServices {
    std::vector<std::string> args;  // the whole argument list, program path first
    std::function<std::vector<MonitorInfo>()> enumerate_monitors;
    std::function<RenderProfile()> detect_render_profile;
    std::function<void(RenderWorkerArgs)> start_render_worker;
    std::function<void(ThumbnailWorkerArgs)> start_thumbnail_worker;
    std::function<Receiver<update::UpdateStatus>()> start_update_check;
    std::function<std::optional<FontChoice>()> choose_font;
    // The system fonts for characters the interface font lacks; asked once, when needed.
    FallbackFonts fallback_fonts;
    platform::EnvReader env;
    StateEnvironment state_environment;
    // The one-file dialog for "Carregar PDF" and "Abrir PDF"; nothing when cancelled.
    std::function<std::optional<std::string>()> pick_pdf_file;
    // The several-files dialog for "+ Adicionar" and "+ PDF"; empty when cancelled.
    std::function<std::vector<std::string>()> pick_pdf_files;
    // The one-file dialog without a filter, for the logo image; nothing when cancelled.
    std::function<std::optional<std::string>()> pick_any_file;
    // Opens a web address in the browser; fails with the reason when nothing was opened.
    std::function<std::expected<void, std::string>(std::string_view address)> open_link;
    // A QA capture that has not happened by then has failed.
    std::chrono::milliseconds qa_deadline{30'000};
    std::shared_ptr<QaOutcome> qa_outcome = std::make_shared<QaOutcome>();
    // The network senders the feed driver starts.
    FeedStarters feed_starters = real_feed_starters();
    // The one-file dialog of "+ Adicionar video neste slide"; nothing when cancelled.
    std::function<std::optional<std::string>()> pick_video_file;
    // Folders searched for players after the PATH of `env`.
    std::vector<std::string> program_folders = platform::standard_program_folders();
};

// The services of the real program: the monitors that the shell of `port` keeps, the GL
// adapter of `gpu`, the detached workers, curl, the process environment, the system font
// folders, zenity and xdg-open. `port` outlives the services.
AppServices production_services(std::vector<std::string> args, const platform::GpuInfo& gpu,
                                const platform::FramePort& port);

// The App's fields that own resources, in release order: `release_in_order` walks this one
// list, so a field added here is released in its place and cannot be forgotten. Each entry
// is FIELD(name, type); the type comes last because it may hold commas.
#define PRALUNE_APP_OWNING_FIELDS(FIELD)                                              \
    FIELD(qa_capture_path, std::optional<std::filesystem::path>)                      \
    FIELD(update_receiver, std::optional<Receiver<update::UpdateStatus>>)             \
    FIELD(status_text, std::string)                                                   \
    FIELD(newer_release, std::optional<update::Release>)                              \
    FIELD(controller, Controller)                                                     \
    FIELD(render_profile, RenderProfile)                                              \
    FIELD(page_pictures, PagePictures)                                                \
    FIELD(logo_texture, std::optional<platform::TextureHandle>)                       \
    FIELD(logo_pixels, std::optional<Picture>)                                        \
    FIELD(loaded_logo_path, std::string)                                              \
    FIELD(seen_pdf_path, std::string)                                                 \
    FIELD(loading_path, std::optional<std::string>)                                   \
    FIELD(thumbnail_jobs, Sender<ThumbnailJob>)                                       \
    FIELD(thumbnail_results, Receiver<ThumbnailResult>)                               \
    FIELD(held_preview_path, std::string)                                             \
    FIELD(preview_job_path, std::string)                                              \
    FIELD(preview_pixels, std::optional<Picture>)                                     \
    FIELD(preview_texture, std::optional<platform::TextureHandle>)                    \
    FIELD(thumb_textures, std::unordered_map<std::string, platform::TextureHandle>)   \
    FIELD(thumbs_requested, std::unordered_set<std::string>)                          \
    FIELD(thumbs_failed, std::unordered_set<std::string>)                             \
    FIELD(preferences, Preferences)                                                   \
    FIELD(monitors, std::vector<MonitorInfo>)                                         \
    FIELD(audience_queue, SharedAudienceQueue)                                        \
    FIELD(ndi_outputs, NdiOutputs)                                                    \
    FIELD(omt_outputs, OmtOutputs)                                                    \
    FIELD(video_error, std::optional<std::string>)                                    \
    FIELD(video_player, std::optional<platform::ChildProcess>)

struct App final : platform::ShellApp {
    // Fields that own resources, in release order.
#define PRALUNE_APP_DECLARE_FIELD(name, ...) __VA_ARGS__ name;
    PRALUNE_APP_OWNING_FIELDS(PRALUNE_APP_DECLARE_FIELD)
#undef PRALUNE_APP_DECLARE_FIELD

    // Plain fields.
    // Set when a page picture was made in this frame: its resize and upload take a good part
    // of a frame on software OpenGL, so no frame makes two. Cleared by poll_render_results.
    bool page_picture_made = false;
    // The audience window's page box as its last frame saw it (page_pictures.h).
    std::shared_ptr<PixelSize> audience_drawn_box = std::make_shared<PixelSize>();
    std::optional<std::uint64_t> selected_entry;
    Clock::time_point started_at;
    Clock::time_point last_update_check;
    Clock::time_point monitors_enumerated_at;
    std::optional<Clock::time_point> presenting_since;
    std::optional<Clock::time_point> last_cache_reset;
    std::uint64_t logo_generation = 0;
    bool qa_screenshot_requested = false;
    bool presenting = false;
    bool loading_transition = false;
    std::uint8_t preferences_tab = 0;

    // Beyond the record: what mends its faults and what the layout keeps between frames.
    std::string failed_logo_path;                       // not decoded again until the path changes
    std::unordered_set<std::string> previews_failed;    // not asked again during this run
    std::size_t thumbnail_jobs_out = 0;                 // thumbnail and preview jobs whose result has not come
    std::optional<Clock::time_point> thumbnail_wake_at;  // the wake asked for to look for their results
    std::optional<ThumbnailResult> thumbnail_arrived;    // taken by that wake, for the next frame
    std::optional<PenDrag> pen_drag;
    std::vector<std::string> held_dropped_files;        // dropped in a frame that V cut short
    bool qa_done = false;                                // the capture ended, one way or the other
    std::array<std::string, 2> figures_shown;            // the status bar's CPU and memory texts as last drawn
    std::optional<platform::WindowArea> status_bar_area; // where the status bar was last drawn
    PanelMemory panel_memory;
    FontSet fonts;
    AppServices services;

    App(Controller controller, RenderProfile profile, Sender<ThumbnailJob> jobs, Receiver<ThumbnailResult> results,
        Preferences preferences, AppServices services);
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    ~App() override;

    void update(platform::FramePort& port, const platform::WindowInput& input) override;
    // Between frames: the system figures' refresh, drawn only when a shown figure changed,
    // and a frame once a thumbnail or preview result has come.
    void wake(platform::FramePort& port, Clock::time_point now) override;

    // Releases the owning fields in the order of PRALUNE_APP_OWNING_FIELDS; the destructor
    // calls it. `trace` (tests) hears the name of each field once it is released.
    void release_in_order(const std::function<void(std::string_view)>& trace = {});
};

// Builds the App in the documented order: font, the four channels, render profile, both
// workers, render width, stale session file, Controller, "--pdf" and "--page", monitor list,
// "--qa-capture", first update check, language, preferences, audience queue.
std::unique_ptr<App> create_app(AppServices services, Clock::time_point now = Clock::now());

// The "--page" value as a page count from 1: optional "+", then digits only, within 64 bits.
std::optional<std::uint64_t> parse_page_argument(std::string_view text);

}  // namespace pralune::ui
