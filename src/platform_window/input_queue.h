#pragma once
// One window's input between two of its frames, handed over frame by frame. Plain code: the
// shell fills it from the window system's events and hands it to the GUI and the application.
#include <array>
#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "platform_window/window_shell.h"

namespace pralune::platform {

// A place in the window, in its logical points.
struct PointerPoint {
    float x = 0, y = 0;
    bool operator==(const PointerPoint&) const = default;
};

// What the pointer did over the window.
struct PointerEvent {
    enum class Kind { Motion, Press, Release, Enter, Leave };
    Kind kind = Kind::Motion;
    PointerPoint at{};  // Motion, Press, Release
    int button = 0;     // Press, Release: 0 left, 1 right, 2 middle
};

// The pointer as the GUI is told it for a frame.
struct PointerState {
    std::optional<PointerPoint> at;  // where it was last seen; nothing before the first motion
    bool inside = false;
    std::array<bool, 3> buttons{};  // held
    bool any_held() const { return buttons[0] || buttons[1] || buttons[2]; }
};

// The pointer and buttons are taken from the window's own events, not read when a frame
// begins: the GUI toolkit's back end reads the global pointer, which SDL does not update
// while it captures the mouse for a drag, and the buttons as they are then, so two clicks
// between two frames would make one.
class InputQueue {
public:
    void key(KeyPress press) { pending_.keys_pressed.push_back(press); }
    void pointer(const PointerEvent& event) { pointer_events_.push_back(event); }
    void drop(std::string path) { pending_.dropped_files.push_back(std::move(path)); }
    void close() { pending_.close_requested = true; }

    // Moves the pointer events of one frame into pointer(). A frame ends with a button change,
    // and a release comes in a frame of its own: the GUI sees each press and each release at
    // the place where it happened, and the motions between them with the button held, however
    // fast they came. False when events are left for the next frames.
    bool take_pointer_frame();
    const PointerState& pointer_state() const { return pointer_; }

    // The keys in arrival order, the dropped paths and the close request since the last call.
    WindowInput take_input() { return std::exchange(pending_, WindowInput{}); }

private:
    WindowInput pending_;
    std::deque<PointerEvent> pointer_events_;
    PointerState pointer_;
};

}  // namespace pralune::platform
