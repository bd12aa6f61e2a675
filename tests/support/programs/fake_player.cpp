// Stands for a video player (vlc, mpv, a custom one), xdg-open or a file dialog, copied under
// that name into a test folder. Its own path P (the copy's) steers it:
//   P.args   written first: its process id, then its arguments, one per line (whole, through
//            a rename, so a reader never sees half of it)
//   P.print  when present, its bytes go to standard output (a dialog's choice)
//   P.window when present, it shows a red window named "Fake player" on $DISPLAY over the area
//            the file names ("LEFT,TOP WIDTHxHEIGHT"; empty: 1920,0 1280x1024), asked full
//            screen, with its _NET_WM_PID; once the window shows it gives itself the keyboard,
//            as a player does where no window manager runs. Fails with 3 without a display.
//   P.stay   when present, it then waits until killed, as a playing player does
// Otherwise it ends at once with 0.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

struct Area {
    int left = 1920, top = 0;
    unsigned width = 1280, height = 1024;
};

Area area_of(const std::string& path) {
    Area a;
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Area read;
    if (std::sscanf(text.c_str(), "%d,%d %ux%u", &read.left, &read.top, &read.width, &read.height) == 4) a = read;
    return a;
}

// The window may be refused the keyboard (not viewable yet under a slow manager): the fake
// goes on, as a player would.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

// Returns with the window shown and the keyboard asked for; the display stays open.
Display* show_window(const Area& a) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    XSetErrorHandler(ignore_errors);
    const int screen = DefaultScreen(display);
    const unsigned long red = 0xff0000;  // the dummy and Xvfb screens are 24-bit TrueColor
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), a.left, a.top, a.width, a.height, 0,
                                              0, red);
    XStoreName(display, window, "Fake player");
    XClassHint class_hint{const_cast<char*>("fake_player"), const_cast<char*>("FakePlayer")};
    XSetClassHint(display, window, &class_hint);
    XSizeHints* size = XAllocSizeHints();
    size->flags = USPosition | USSize;
    size->x = a.left;
    size->y = a.top;
    size->width = static_cast<int>(a.width);
    size->height = static_cast<int>(a.height);
    XSetWMNormalHints(display, window, size);
    XFree(size);
    const long pid = ::getpid();
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&fullscreen), 1);
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    // Exposed only once it is viewable, where the keyboard can be given to it.
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == Expose) break;
    }
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    return display;
}

}  // namespace

int main(int argc, char** argv) {
    std::error_code error;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error) return 2;
    const std::string record = self + ".args";
    {
        std::ofstream out(record + ".tmp", std::ios::binary | std::ios::trunc);
        out << ::getpid() << '\n';
        for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
    }
    std::filesystem::rename(record + ".tmp", record, error);
    if (std::ifstream print(self + ".print", std::ios::binary); print) std::cout << print.rdbuf() << std::flush;
    Display* display = nullptr;
    if (std::filesystem::exists(self + ".window")) {
        display = show_window(area_of(self + ".window"));
        if (!display) return 3;
    }
    if (std::filesystem::exists(self + ".stay")) {
        // Its window is served (exposures read) until the fake is killed, or the display ends it.
        for (XEvent event; display;) XNextEvent(display, &event);
        for (;;) ::pause();
    }
    if (display) XCloseDisplay(display);
    return 0;
}
