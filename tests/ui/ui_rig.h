/*
 * Lets a test play each side of the App. AppRig::create hands the App a set of callbacks, and when
 * the App starts its workers these move the far channel ends into the rig. A test then steps time
 * with frame(), reads the App's requests from sent() or the port's records, and answers them with
 * deliver_open and deliver_page. create must come before frame and the deliver calls, since those
 * use the App, and the deliver calls also need the render worker to have been started.
 */
#pragma once
// An App driven without a window: a GUI context with no renderer, a fake shell port that
// records textures, repaints and viewport commands, and the worker ends of every channel
// held by the test.
#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "ui/app.h"
#include "ui/app_steps.h"

namespace pralune::test {

using namespace std::chrono_literals;
using UiClock = std::chrono::steady_clock;

// Each override only stores what it was given, so nothing the App asks for happens by itself: no
// repaint is scheduled and no window opens. Records pile up over frames until clear().
struct FakePort final : platform::FramePort {
    struct Made {
        std::string name;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        platform::TextureScaling scaling = platform::TextureScaling::Mipmapped;
    };
    std::vector<Made> textures;
    std::vector<platform::ViewportCommand> commands;
    std::vector<platform::SecondaryWindow> secondaries;
    int repaints_now = 0;  // whole frames
    std::vector<platform::WindowArea> repaint_areas;  // frames of one area
    std::vector<std::chrono::milliseconds> repaints_after;
    std::vector<std::chrono::steady_clock::time_point> wakes;
    std::uint64_t next_id = 1;

    // The pixels are dropped, as nothing is drawn. The name is copied into the record first and
    // moved into the handle afterwards; the other order would record an emptied name.
    platform::TextureHandle make_texture(std::string name, std::uint32_t width, std::uint32_t height,
                                         std::vector<std::uint8_t>,
                                         platform::TextureScaling scaling = platform::TextureScaling::Mipmapped) override {
        textures.push_back({name, width, height, scaling});
        return std::make_shared<platform::GuiTexture>(next_id++, width, height, std::move(name), nullptr);
    }
    void request_repaint() override { ++repaints_now; }
    void request_repaint_area(platform::WindowArea area) override { repaint_areas.push_back(area); }
    void request_repaint_after(std::chrono::milliseconds delay) override { repaints_after.push_back(delay); }
    void request_wake_at(UiClock::time_point when) override { wakes.push_back(when); }
    void send_command(platform::ViewportCommand command) override { commands.push_back(command); }
    void show_secondary(platform::SecondaryWindow window) override { secondaries.push_back(std::move(window)); }
    // Kept for the test to run between frames.
    std::vector<std::function<void()>> font_changes;
    void change_fonts(std::function<void()> change) override { font_changes.push_back(std::move(change)); }
    // What the application told, frame by frame.
    std::vector<std::optional<int>> keyboard_guards;
    void keep_keyboard_from(std::optional<int> process_id) override { keyboard_guards.push_back(process_id); }

    // Only a delay exactly equal to BUSY_REPAINT counts, at any point since the last clear().
    bool asked_busy_repaint() const {
        for (auto d : repaints_after) {
            if (d == ui::BUSY_REPAINT) return true;
        }
        return false;
    }
    // next_id keeps counting, so a texture made after a clear never shares an id with an earlier
    // one. Pending font_changes are kept too.
    void clear() {
        textures.clear();
        commands.clear();
        secondaries.clear();
        repaints_now = 0;
        repaint_areas.clear();
        repaints_after.clear();
        wakes.clear();
        keyboard_guards.clear();
    }
};

// A GUI context without a renderer: frames run, nothing is drawn.
struct HeadlessGui {
    ImGuiContext* context = nullptr;
    HeadlessGui() {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // With no ini file, ImGui neither loads nor saves window positions, so one test's layout
        // can't reach the next.
        io.IniFilename = nullptr;
        // NewFrame needs a valid display size and a time step above zero; normally a platform
        // backend sets them each frame.
        io.DisplaySize = ImVec2(1268, 844);
        io.DeltaTime = 1.0f / 60;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Asking for the pixels builds the font atlas, which a renderer backend would otherwise do
        // before the first frame. The pixels themselves are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~HeadlessGui() { ImGui::DestroyContext(context); }
    HeadlessGui(const HeadlessGui&) = delete;
    HeadlessGui& operator=(const HeadlessGui&) = delete;
};

// Both callbacks lead to the same folder, and every variable but the one named reads as unset, so
// the tester's own environment has no say. The folder is captured by copy and may go out of scope
// at the caller.
inline StateEnvironment state_folder_env(const std::filesystem::path& folder) {
    return {[folder](const char* name) -> std::optional<std::string> {
                if (std::string_view(name) == "BRISQUEL_STATE_DIR") return folder.string();
                return std::nullopt;
            },
            [folder] { return folder; }};
}

// Shared with the App's enumerate callback, so a test that edits the list changes what the next
// enumeration gives.
struct MonitorList {
    std::vector<ui::MonitorInfo> list{{"screen", 0, 0, 1920, 1080, true}};
};

// The App with every outside service played by the test.
struct AppRig {
    HeadlessGui gui;
    ScratchDir scratch;
    FakePort port;
    // These four stay empty until the App starts the matching worker. A second start replaces the
    // ends held here with those of the new channel.
    std::optional<Receiver<RenderCommand>> commands;
    std::optional<Sender<RenderResult>> results;
    std::optional<Receiver<ThumbnailJob>> jobs;
    std::optional<Sender<ThumbnailResult>> thumbs;
    std::vector<Sender<update::UpdateStatus>> update_senders;
    std::shared_ptr<MonitorList> monitors = std::make_shared<MonitorList>();
    std::map<std::string, std::string> env;
    int update_checks = 0;
    std::vector<std::string> opened_links;        // what the link opener was given
    std::optional<std::string> file_dialog_choice;  // what the one-file dialog gives
    int file_dialogs = 0;
    UiClock::time_point start = UiClock::now();
    // Declared last so that it is destroyed first, while the GUI context, the port and everything
    // the callbacks refer to still exist.
    std::unique_ptr<ui::App> app;

    // Most callbacks capture this rig by address, so it must stay in place and outlive the App. A
    // test may replace single callbacks in the result before passing it to create_app.
    ui::AppServices services(std::vector<std::string> args) {
        ui::AppServices s;
        s.args = std::move(args);
        auto list = monitors;
        s.enumerate_monitors = [list] { return list->list; };
        s.detect_render_profile = [this] { return RenderProfile::detect(std::nullopt, platform::SystemStats(), start); };
        s.start_render_worker = [this](RenderWorkerArgs a) {
            commands.emplace(std::move(a.command_receiver));
            results.emplace(std::move(a.result_sender));
        };
        s.start_thumbnail_worker = [this](ThumbnailWorkerArgs a) {
            jobs.emplace(std::move(a.job_receiver));
            thumbs.emplace(std::move(a.result_sender));
        };
        // Every check gets a channel of its own, and its sender is kept so that the test decides
        // when, and whether, that check is answered.
        s.start_update_check = [this] {
            ++update_checks;
            auto [tx, rx] = make_channel<update::UpdateStatus>();
            update_senders.push_back(std::move(tx));
            return std::move(rx);
        };
        // Reads the map on each call, so a value the test sets later is seen by later reads.
        s.env = [this](const char* name) -> std::optional<std::string> {
            auto found = env.find(name);
            if (found == env.end()) return std::nullopt;
            return found->second;
        };
        s.state_environment = state_folder_env(state_folder());
        s.open_link = [this](std::string_view address) -> std::expected<void, std::string> {
            opened_links.emplace_back(address);
            return {};
        };
        s.pick_any_file = [this] {
            ++file_dialogs;
            return file_dialog_choice;
        };
        s.qa_deadline = 30s;
        return s;
    }

    // The App gets the same start that frame() counts from, so times given to frame() are times
    // since the App's start.
    ui::App& create(std::vector<std::string> args = {"pralune"}) {
        app = ui::create_app(services(std::move(args)), start);
        return *app;
    }

    std::filesystem::path state_folder() const { return scratch.path() / "state"; }
    std::filesystem::path session_file() const { return state_folder() / "session_save.txt"; }
    // Only a PDF header is written, so the file exists but holds no pages; the page count comes
    // from deliver_open.
    std::string pdf(const std::string& name) const { return scratch.write(name, "%PDF-1.4\n").string(); }

    // Runs one whole frame of App::update at `at` (time since start).
    void frame(std::chrono::steady_clock::duration at, platform::WindowInput input = {}) {
        // Overwrites any time the caller put in the input; the time is set through `at` alone.
        input.now = start + at;
        ImGui::NewFrame();
        app->update(port, input);
        ImGui::Render();
    }

    // Everything sent to the render worker so far, as message kinds.
    std::vector<RenderCommand> sent() {
        // Draining the channel means a second call returns only what was sent since the first. The
        // result is empty if no render worker was started.
        std::vector<RenderCommand> out;
        while (commands) {
            auto c = commands->try_recv();
            if (!c) break;
            out.push_back(std::move(*c));
        }
        return out;
    }

    // Answers the open of the current generation with `pages` and renders page `page`.
    void deliver_open(std::uint64_t pages) {
        (void)results->send(render_result::DocumentOpened{app->controller.generation, pages});
    }
    // A width of 0 stands for the controller's current render width. The bitmap's own size, w by
    // h, is separate from it: by default 40 x 30 x 4 = 4800 bytes, all 255, whatever width is
    // reported.
    void deliver_page(std::uint64_t page, std::uint64_t width = 0, std::uint64_t w = 40, std::uint64_t h = 30) {
        auto image = std::make_shared<PageImage>();
        image->width = w;
        image->height = h;
        image->pixels.assign(w * h * 4, 255);
        (void)results->send(render_result::PageRendered{app->controller.generation, page,
                                                        width ? width : app->controller.render_width, image});
    }
};

// A child process standing for a video player.
inline platform::ChildProcess start_player(std::vector<std::string> argv) {
    // The player's output is discarded so that it doesn't mix with the test's own.
    platform::SpawnOptions o;
    o.argv = std::move(argv);
    o.stdout_mode = platform::ChildOutput::Discard;
    o.stderr_mode = platform::ChildOutput::Discard;
    auto child = platform::ChildProcess::spawn(o);
    EXPECT_TRUE(child) << child.error();
    return std::move(*child);
}

// The default is 4 x 3 pixels of four bytes, 48 bytes in all, each 200.
inline SharedPageImage small_image(std::uint64_t w = 4, std::uint64_t h = 3) {
    auto image = std::make_shared<PageImage>();
    image->width = w;
    image->height = h;
    image->pixels.assign(w * h * 4, 200);
    return image;
}

}  // namespace pralune::test
