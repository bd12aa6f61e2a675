#pragma once
// The window shell: native windows with an OpenGL context and an immediate-mode GUI
// (SDL2 + OpenGL 3 + Dear ImGui). It runs the event loop on the calling thread, calls the
// application's update once per frame of the main window, and sleeps between frames until
// input arrives or a repaint or wake that was asked for falls due, so an idle window costs
// nothing. After input it draws until one frame has followed the last input the GUI was
// handed, so what the input changed is on screen.
#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gpu_adapter.h"
#include "platform/keys.h"
#include "platform_window/display_list.h"

namespace pralune::platform {

// When the pictures of one frame were made, window by window, for measurements. With an
// observer the renderer finishes (glFinish) after each step, so on a software renderer each
// time is that at which the step was really done.
struct DrawSplit {
    using TimePoint = std::chrono::steady_clock::time_point;
    TimePoint began{};      // its GUI frame began
    TimePoint laid_out{};   // its GUI laid out (ImGui::Render)
    TimePoint drawing{};    // the renderer began on it
    TimePoint cleared{};    // its background cleared
    TimePoint drawn{};      // the GUI drawn over it
    TimePoint presented{};  // the swap, or the copy of the areas drawn, returned
    TimePoint done{};       // the window system has taken the picture (XSync)
};

struct FrameTiming {
    using TimePoint = std::chrono::steady_clock::time_point;
    struct KeyArrival {
        Key key = Key::None;
        TimePoint arrived{};  // when the press came off the event queue
    };
    struct WindowDrawn {
        std::string key;  // the secondary window's key
        DrawSplit split;
    };
    std::uint64_t frame = 0;              // counted from 1
    TimePoint began{};                    // the frame began: the main window's input was handed over
    std::vector<KeyArrival> keys;         // the presses handed to the main window in this frame
    std::optional<TimePoint> first_motion;  // the first pointer motion over the main window since the last frame
    TimePoint main_updated{};             // the application's update returned
    // The main window's; its GUI frame began with the frame. The secondary windows are drawn
    // between its laying out and its drawing.
    DrawSplit main;
    // The main window was drawn and shown in this many areas alone (0: it changed nothing);
    // nothing: whole.
    std::optional<std::size_t> main_areas;
    std::vector<WindowDrawn> secondaries;  // drawn in this frame; one that kept its picture is absent
    TimePoint ended{};                    // every window of the frame is finished
};

// Told on the UI thread after each frame, once every window of it is finished.
using FrameObserver = std::function<void(const FrameTiming&)>;

// The windows' own fill, under whatever the GUI draws.
inline constexpr std::array<std::uint8_t, 3> WINDOW_BACKGROUND{27, 27, 27};

struct WindowOptions {
    std::string title;         // UTF-8
    int inner_width = 1268;    // logical points
    int inner_height = 844;
    int min_width = 1268;
    int min_height = 844;
    std::string app_name;      // the application name the desktop sees
    // Measurements only (benchmarks): unset in the program, where no frame waits for the
    // renderer to finish and nothing is timed.
    FrameObserver frame_observer;
};

// A picture of a window: 8-bit RGBA, rows top to bottom, each row width * 4 bytes.
struct Screenshot {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// One press of a key, or a repeat the keyboard sent while the key was held.
struct KeyPress {
    Key key = Key::None;
    bool repeat = false;
    constexpr KeyPress(Key k = Key::None, bool is_repeat = false) : key(k), repeat(is_repeat) {}
    bool operator==(const KeyPress&) const = default;
};

// What one window received since its previous frame. Written by the shell.
struct WindowInput {
    std::chrono::steady_clock::time_point now{};
    bool close_requested = false;             // the user asked to close this window
    std::vector<KeyPress> keys_pressed;       // every press and repeat, in arrival order
    std::vector<std::string> dropped_files;   // paths dropped on this window
    std::optional<Screenshot> screenshot;     // the picture asked for with ViewportCommand::Screenshot
    bool text_input_active = false;           // a text field of this window has the keyboard
    bool displays_changed = false;            // main window: FramePort::monitors() changed since the last frame
};

enum class ViewportCommand { Close, Screenshot, AlwaysOnTop, NormalLevel };

// How the renderer may draw a texture with no transparent pixel for less (opaque_image.h).
struct OpaqueDraw {
    std::uint32_t full_level_sampler = 0;  // samples the full-size level alone; 0: the renderer has none
};

// How a texture is sampled where it is drawn.
enum class TextureScaling {
    Mipmapped,  // linear magnification, trilinear minification over mipmaps made once at upload
    OneToOne,   // linear both ways, no mipmaps: a picture made at the size it is drawn at
};

// A texture owned by the shell's renderer; freed when the last handle goes.
class GuiTexture {
public:
    // `serial` 0 means the id: fine where ids are never reused. `opaque` is set only for a
    // texture whose every pixel is opaque.
    GuiTexture(std::uint64_t id, std::uint32_t width, std::uint32_t height, std::string name,
               std::function<void(std::uint64_t)> release, std::uint64_t serial = 0,
               std::optional<OpaqueDraw> opaque = std::nullopt);
    GuiTexture(const GuiTexture&) = delete;
    GuiTexture& operator=(const GuiTexture&) = delete;
    ~GuiTexture();

    std::uint64_t id() const { return id_; }
    // Never given to another texture during the run; the renderer reuses the ids of freed
    // textures, so this, not the id, tells whether a picture is still the same one.
    std::uint64_t serial() const { return serial_; }
    // The value the GUI toolkit draws it by (ImTextureID).
    void* gui_id() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(id_)); }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    const std::string& name() const { return name_; }
    const std::optional<OpaqueDraw>& opaque() const { return opaque_; }

private:
    std::uint64_t id_;
    std::uint64_t serial_;
    std::uint32_t width_;
    std::uint32_t height_;
    std::string name_;
    std::function<void(std::uint64_t)> release_;
    std::optional<OpaqueDraw> opaque_;
};
using TextureHandle = std::shared_ptr<GuiTexture>;

// A second native window drawn in the same pass as the main one, with its own GUI context
// and the main window's textures. Shown for every frame in which it is asked for; a frame
// without it closes it. It opens, and goes full screen, without taking the keyboard from the
// main window (a window manager that would hand it over is kept from it until the window is
// full screen). Title, place, size, full screen and decorations are applied when the window
// opens and afterwards only when they differ from what was applied last, so a window manager
// is not asked to move it on every frame; a full-screen window that the window manager took
// out of full screen or off its monitor is asked back once that is seen. Where it goes is the
// placement rule of secondary_place.h, worked out again whenever the monitors change: on its
// monitor while that is lit, hidden while it is gone or lies over the main window's monitor.
struct SecondaryWindow {
    std::string key;      // identity: another key means another window
    std::string title;
    // The monitor it goes on, by its position in FramePort::monitors(); its area then comes
    // from there and left/top/width/height are not used. Past the list: hidden.
    std::optional<std::size_t> monitor;
    int left = 0, top = 0, width = 1920, height = 1080;  // virtual-desktop pixels
    bool fullscreen = false;  // covers the monitor (or the one that holds (left, top))
    bool decorated = true;
    // The opaque colour (R, G, B) the window is cleared to before its GUI draws. A GUI that
    // fills the window with one colour is cheaper drawn on this than over it: on a software
    // renderer each full-window layer costs milliseconds.
    std::array<std::uint8_t, 3> background = WINDOW_BACKGROUND;
    // What the window shows. When set and equal to the value of the last drawn frame, and
    // nothing happened to the window since (input, exposure, resize), the frame is not drawn
    // again: the window keeps its picture and costs nothing. Unset: drawn on every frame.
    std::optional<std::uint64_t> content;
    // Runs once, with the new window's GUI context current, before its first frame.
    std::function<void()> init_context;
    // Draws the window's frame with its GUI context current; receives that window's input.
    std::function<void(const WindowInput&)> draw;
};

// A rectangle of the main window in logical points.
struct WindowArea {
    float left = 0, top = 0, width = 0, height = 0;
};

// What an application's update may ask of the shell during one frame.
class FramePort {
public:
    virtual ~FramePort() = default;
    // Makes a texture from premultiplied RGBA pixels (rows top to bottom), edges clamped,
    // sampled as `scaling` says.
    virtual TextureHandle make_texture(std::string name, std::uint32_t width, std::uint32_t height,
                                       std::vector<std::uint8_t> premultiplied_rgba,
                                       TextureScaling scaling = TextureScaling::Mipmapped) = 0;
    virtual void request_repaint() = 0;
    virtual void request_repaint_after(std::chrono::milliseconds delay) = 0;
    // Asks for a frame in which only `area` of the main window may have changed. Where the
    // renderer can show a part of a frame, only that part is drawn anew and shown; any other
    // repaint or input due by then makes it a whole frame.
    virtual void request_repaint_area(WindowArea area) {
        (void)area;
        request_repaint();
    }
    // Calls ShellApp::wake at `when` (or soon after) without drawing a frame for it.
    virtual void request_wake_at(std::chrono::steady_clock::time_point when) = 0;
    virtual void send_command(ViewportCommand command) = 0;
    virtual void show_secondary(SecondaryWindow window) = 0;
    // The monitors as the X server has them now (lit outputs, in the server's order, the
    // primary flagged), kept by the shell and read again only when they change; asking costs
    // nothing.
    virtual std::vector<DisplayInfo> monitors() const { return {}; }
    // Runs `change` before the main window's next frame, with its GUI context current and
    // its font atlas open to change (it is closed during a frame), then gives the renderer
    // the atlas's new texture. The caller asks for the repaint that shows it.
    virtual void change_fonts(std::function<void()> change) = 0;
    // The process whose windows must not keep the keyboard (a player the application started),
    // told on every frame; nothing: no guard. While it settles, the main window takes the
    // keyboard back from a window of that process that took it (a window manager gives the
    // keyboard to a player as it opens and enters full screen); afterwards a window of it that
    // the operator gave the keyboard keeps it. Another process arms the guard anew.
    virtual void keep_keyboard_from(std::optional<int> process_id) { (void)process_id; }
};

class ShellApp {
public:
    virtual ~ShellApp() = default;
    // Called once per frame of the main window, with its GUI context current, between the
    // toolkit's start and end of the frame.
    virtual void update(FramePort& port, const WindowInput& input) = 0;
    // Called between frames, with no GUI frame begun, once a time asked for with
    // FramePort::request_wake_at has come. Draws nothing: a frame follows only when this asks
    // for a repaint. Only the port's requests may be used here.
    virtual void wake(FramePort& port, std::chrono::steady_clock::time_point now) {
        (void)port;
        (void)now;
    }
};

// The renderer of the shell's OpenGL context.
struct GpuInfo {
    std::string renderer;
    std::string vendor;
    std::string version;
    std::optional<GlDriverFacts> driver;  // what a Mesa driver says of its device
};

// Builds the application once, before the first frame, with the main GUI context current.
using AppCreator = std::function<std::unique_ptr<ShellApp>(FramePort& port, const GpuInfo& gpu)>;

// Opens the main window and runs until it closes (a close request, or ViewportCommand::Close).
// The application is destroyed before the renderer goes away. Fails when the shell cannot start.
std::expected<void, std::string> run_window_shell(const WindowOptions& options, const AppCreator& create);

// Converts premultiplied RGBA to the straight form the renderer blends with, in place.
// Opaque and fully transparent pixels are left as they are. Tells whether every pixel is opaque.
bool unpremultiply_rgba(std::span<std::uint8_t> rgba);

}  // namespace pralune::platform
