#pragma once
// A picture held in memory shared with the X server (MIT-SHM), and putting it into a window
// without a GL frame: on a software GL driver a frame of a window is a whole-window put of the
// same kind after the GL work, so a window that shows one opaque picture and plain bars reaches
// the screen at the cost the X server takes for the picture alone. UI thread only, on SDL's
// X connection. This header stays free of Xlib's macros.
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform_window/x11_state.h"

namespace pralune::platform {

// A rectangle of a window, in pixels from its top left.
struct WindowPixelRect {
    int left = 0, top = 0, width = 0, height = 0;
};

// The X server's side: its connection, and whether it takes shared pictures from this process.
class ShmDisplay {
public:
    // Of no X server: makes no picture.
    ShmDisplay() = default;
    // Shared pictures only where the server has MIT-SHM with images put from shared memory,
    // and its default visual keeps 24-bit colour as a 32-bit word blue first (the order the
    // pictures are made in); else one that makes none.
    static ShmDisplay of(const X11State& x);
    bool usable() const { return display_ != nullptr; }

private:
    friend class ShmPicture;
    friend class ShmWindow;
    explicit ShmDisplay(_XDisplay* display) : display_(display) {}
    _XDisplay* display_ = nullptr;
};

// One picture of width x height pixels, rows from the top, each pixel blue, green, red and a
// byte the server ignores.
class ShmPicture {
public:
    // Fails (with why) where the display makes none, the system gives no shared memory or the
    // server cannot reach it (a server on another machine).
    static std::expected<std::unique_ptr<ShmPicture>, std::string> make(const ShmDisplay& display, int width, int height);
    ~ShmPicture();
    ShmPicture(const ShmPicture&) = delete;
    ShmPicture& operator=(const ShmPicture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    std::span<std::uint8_t> pixels() { return {data_, std::size_t(width_) * std::size_t(height_) * 4}; }
    std::span<const std::uint8_t> pixels() const { return {data_, std::size_t(width_) * std::size_t(height_) * 4}; }

private:
    friend class ShmWindow;
    ShmPicture() = default;
    struct Segment;  // the shared memory, as Xlib names it: the image refers to it to its end
    _XDisplay* display_ = nullptr;
    void* image_ = nullptr;  // Xlib's XImage over the segment
    std::unique_ptr<Segment> segment_;
    bool attached_ = false;  // the server reads it
    std::uint8_t* data_ = nullptr;
    int width_ = 0, height_ = 0;
};

// Puts pictures into one window and fills rectangles of it, straight to the X server.
class ShmWindow {
public:
    // Usable only where the window keeps its pixels as the pictures are made: 24-bit colour,
    // blue first (a window of 32 bits, with alpha, takes no such picture).
    ShmWindow(const ShmDisplay& display, XWindowId window);
    bool usable() const { return gc_ != nullptr; }
    ~ShmWindow();
    ShmWindow(const ShmWindow&) = delete;
    ShmWindow& operator=(const ShmWindow&) = delete;

    // The part of `picture` from (`from_left`, `from_top`), `to` in size and place; the request
    // is sent at once. The picture must stay until the server has read it: a picture's end is
    // a request of the same connection, after this one.
    void put(const ShmPicture& picture, int from_left, int from_top, const WindowPixelRect& to);
    void fill(const std::vector<WindowPixelRect>& rects, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    // Sends what was asked.
    void flush();

private:
    _XDisplay* display_ = nullptr;
    XWindowId window_ = 0;
    void* gc_ = nullptr;  // Xlib's GC
};

}  // namespace pralune::platform
