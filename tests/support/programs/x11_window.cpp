// Does to an X window what a window manager or a user would, for window tests:
//   x11_window lower WINDOW_ID   puts it below its siblings
//   x11_window close WINDOW_ID   asks it to close, as a title bar's close button does
//   x11_window stale-wm-check    leaves the root's _NET_SUPPORTING_WM_CHECK naming a window
//                                that is gone, as a window manager that crashed does
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const Window window = argc > 2 ? static_cast<Window>(std::strtoul(argv[2], nullptr, 0)) : 0;
    if (std::strcmp(argv[1], "stale-wm-check") == 0) {
        const Window root = DefaultRootWindow(display);
        const Window gone = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        XChangeProperty(display, root, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&gone), 1);
        XDestroyWindow(display, gone);
    } else if (window == 0) {
        XCloseDisplay(display);
        return 2;
    } else if (std::strcmp(argv[1], "lower") == 0) {
        XLowerWindow(display, window);
    } else if (std::strcmp(argv[1], "close") == 0) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
    } else {
        XCloseDisplay(display);
        return 2;
    }
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
