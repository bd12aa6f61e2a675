/*
 * Checks that the X server can take 32-bit pixels from shared memory, builds such pictures and
 * copies them into a window. ShmDisplay::of hands on the connection only when its checks pass, so
 * a null display is what stops ShmPicture::make and ShmWindow. Making a picture goes from Xlib's
 * image to the shared segment to the server's attachment, and the destructor undoes as many of
 * these as came about. ShmWindow checks its own window again, and without a graphics context its
 * drawing calls do nothing.
 */
#include "platform_window/shm_picture.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstring>

#include "platform_window/x11_errors.h"

// After every other header: Xlib's macros (None, Bool, Status) would break them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace pralune::platform {

struct ShmPicture::Segment {
    XShmSegmentInfo info{};
};

namespace {

// The default visual keeps a pixel as the 32-bit word 0x00RRGGBB, least significant byte
// first: blue, green, red, unused.
bool blue_first_visual(Display* display, int screen) {
    // The masks fix the colours' places in the word and the byte order fixes how the word lies in
    // memory: 0x00112233 is stored as 33 22 11 00.
    const Visual* visual = DefaultVisual(display, screen);
    if (DefaultDepth(display, screen) != 24 || visual->c_class != TrueColor) return false;
    if (visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 || visual->blue_mask != 0xff) return false;
    if (ImageByteOrder(display) != LSBFirst) return false;
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    bool word = false;
    for (int i = 0; i < count; ++i) {
        // Depth counts only the colour bits; the padded size of a pixel is found in this list
        // alone. With no entry of depth 24 the answer stays false.
        if (formats[i].depth == 24) word = formats[i].bits_per_pixel == 32;
    }
    if (formats) XFree(formats);
    return word;
}

void destroy_image(XImage* image) {
    if (!image) return;
    image->data = nullptr;  // the segment's, not Xlib's to free
    XDestroyImage(image);
}

}  // namespace

ShmDisplay ShmDisplay::of(const X11State& x) {
    if (!x.display) return {};
    int major = 0, minor = 0;
    Bool pixmaps = False;
    if (!XShmQueryVersion(x.display, &major, &minor, &pixmaps)) return {};
    if (!blue_first_visual(x.display, x.screen)) return {};
    return ShmDisplay(x.display);
}

std::expected<std::unique_ptr<ShmPicture>, std::string> ShmPicture::make(const ShmDisplay& shm, int width, int height) {
    if (!shm.usable()) return std::unexpected(std::string("the X server takes no shared pictures"));
    if (width <= 0 || height <= 0) return std::unexpected(std::string("an empty picture"));
    Display* display = shm.display_;
    const int screen = DefaultScreen(display);
    // From here each early return runs the destructor, so whatever is obtained is recorded in the
    // picture at once.
    std::unique_ptr<ShmPicture> picture(new ShmPicture());
    picture->display_ = display;
    picture->width_ = width;
    picture->height_ = height;
    picture->segment_ = std::make_unique<Segment>();
    XShmSegmentInfo& info = picture->segment_->info;
    info.shmid = -1;
    // Made without pixels, so that the row layout can be checked before any memory is taken.
    XImage* image = XShmCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, nullptr, &info,
                                    unsigned(width), unsigned(height));
    if (!image) return std::unexpected(std::string("XShmCreateImage failed"));
    picture->image_ = image;
    // Callers see the pixels as one unpadded run: a width of 100 must give rows of exactly 400
    // bytes.
    if (image->bits_per_pixel != 32 || image->bytes_per_line != width * 4) {
        return std::unexpected(std::string("the X server keeps the picture's rows in another layout"));
    }
    // Widened before multiplying, as 30000 x 30000 x 4 would overflow an int.
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (info.shmid < 0) {
        const int error = errno;
        return std::unexpected(std::string("shmget: ") + std::strerror(error));
    }
    void* at = shmat(info.shmid, nullptr, 0);
    // Gone with its last user, should the program end without its end.
    shmctl(info.shmid, IPC_RMID, nullptr);
    // shmat reports failure as -1, not as null.
    if (at == reinterpret_cast<void*>(-1)) {
        const int error = errno;
        return std::unexpected(std::string("shmat: ") + std::strerror(error));
    }
    picture->data_ = static_cast<std::uint8_t*>(at);
    info.shmaddr = image->data = static_cast<char*>(at);
    info.readOnly = True;  // the server only reads it
    // A refused attach arrives as an X error, not in XShmAttach's return value.
    XErrorTrap trap(display);
    XShmAttach(display, &info);
    auto attached = trap.result();
    picture->attached_ = attached.has_value();
    if (!attached) return std::unexpected("the X server cannot reach the shared picture: " + attached.error());
    return picture;
}

// The segment was already marked for removal, so the system frees it once both server and process
// have let go.
ShmPicture::~ShmPicture() {
    if (attached_) XShmDetach(display_, &segment_->info);
    destroy_image(static_cast<XImage*>(image_));
    if (data_) shmdt(data_);
}

ShmWindow::ShmWindow(const ShmDisplay& display, XWindowId window) : display_(display.display_), window_(window) {
    if (!display_ || !window_) return;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display_, window_, &a) || a.depth != 24 || !a.visual) return;
    if (a.visual->red_mask != 0xff0000 || a.visual->green_mask != 0xff00 || a.visual->blue_mask != 0xff) return;
    XGCValues values{};
    values.graphics_exposures = False;
    gc_ = XCreateGC(display_, window_, GCGraphicsExposures, &values);
}

ShmWindow::~ShmWindow() {
    if (gc_) XFreeGC(display_, static_cast<GC>(gc_));
}

void ShmWindow::put(const ShmPicture& picture, int from_left, int from_top, const WindowPixelRect& to) {
    if (!gc_ || to.width <= 0 || to.height <= 0) return;
    // The last argument asks for no completion event, so nothing tells the caller when the pixels
    // were read.
    XShmPutImage(display_, window_, static_cast<GC>(gc_), static_cast<XImage*>(picture.image_), from_left, from_top,
                 to.left, to.top, unsigned(to.width), unsigned(to.height), False);
}

void ShmWindow::fill(const std::vector<WindowPixelRect>& rects, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    if (!gc_ || rects.empty()) return;
    // The constructor's mask check makes this packing valid: 18, 52, 86 becomes 0x123456.
    XSetForeground(display_, static_cast<GC>(gc_), (unsigned long)red << 16 | (unsigned long)green << 8 | blue);
    std::vector<XRectangle> boxes;
    for (const WindowPixelRect& r : rects) {
        // A negative size would turn huge in the unsigned cast: -1 becomes 65535.
        if (r.width <= 0 || r.height <= 0) continue;
        boxes.push_back({static_cast<short>(r.left), static_cast<short>(r.top), static_cast<unsigned short>(r.width),
                         static_cast<unsigned short>(r.height)});
    }
    XFillRectangles(display_, window_, static_cast<GC>(gc_), boxes.data(), static_cast<int>(boxes.size()));
}

void ShmWindow::flush() {
    if (display_) XFlush(display_);
}

}  // namespace pralune::platform
