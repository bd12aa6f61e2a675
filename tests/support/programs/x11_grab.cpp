// Writes a PNG of the X root window (or of the window given by id) for window tests:
//   x11_grab OUT.png [WINDOW_ID]
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/png_codec.h"

// Copies a window's pixels from the X server in one request, repacks them as RGBA rows from the
// top down, and encodes them only after the display is closed. Exit code 2 means a missing output
// path, 1 a failed step.
int main(int argc, char** argv) {
    if (argc < 2) return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    // Base 0 lets the id be decimal or hexadecimal with a 0x prefix.
    Window window = argc > 2 ? static_cast<Window>(std::strtoul(argv[2], nullptr, 0)) : DefaultRootWindow(display);
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(display, window, &attrs)) return 1;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attrs.width),
                              static_cast<unsigned>(attrs.height), AllPlanes, ZPixmap);
    if (!image) return 1;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(attrs.width) * attrs.height * 4);
    for (int y = 0; y < attrs.height; ++y) {
        for (int x = 0; x < attrs.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            // Four bytes per pixel: at width 100, x 5, y 2 the offset is (200 + 5) * 4 = 820.
            std::uint8_t* o = &rgba[(static_cast<std::size_t>(y) * attrs.width + x) * 4];
            // The shifts assume a TrueColor layout with red in bits 16 to 23: 0xff8000 becomes
            // 255, 128, 0.
            o[0] = static_cast<std::uint8_t>((p >> 16) & 0xFF);
            o[1] = static_cast<std::uint8_t>((p >> 8) & 0xFF);
            o[2] = static_cast<std::uint8_t>(p & 0xFF);
            o[3] = 255;
        }
    }
    XDestroyImage(image);
    XCloseDisplay(display);
    auto png = pralune::platform::encode_png_rgba(rgba, static_cast<std::uint32_t>(attrs.width),
                                                  static_cast<std::uint32_t>(attrs.height));
    if (!png) return 1;
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    return out ? 0 : 1;
}
