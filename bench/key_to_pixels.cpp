// Key to pixels: how soon a page turn reaches the screen, timed from outside the program as the
// operator and the room see it, beside what the X server itself can do with the same windows.
//
// On the tests' two-monitor desktop with openbox (Xorg with the dummy driver, Mesa's software
// GL), build/pralune presents a deck of A4 pages, each a flat colour of its own, full screen on
// monitor 2 while its main window keeps the keyboard. Right and Left go to the main window
// through XTest; from the moment a key is sent, a probe on its own X connection reads two
// 16 x 16 patches of the root window every 2 ms (XGetImage): the centre of the main window's
// current slide, then the projector's centre. A turn's time for a window is the first poll
// whose patch differs from the one before the key; both patches of a poll share one time, so
// a projector and a desk seen to change in the same poll count as the projector no later.
// Then the turn waits until both patches have stayed the same for 250 ms.
// Cases: pages never shown before (the program may have rendered them ahead: the operator
// cannot tell), pages last shown 20 or more turns before, and the page just left (Left after
// Right).
//
// The display's own limit, on the same server once the program is gone: two plain X windows
// where the program's were (1280 x 1024 over monitor 2, the main window's size on monitor 1),
// each holding two pictures in MIT-SHM images; on each key the other picture is put into the
// audience window, then into the desk one (this binary with --shm-windows). The same probe
// times it. The GL stack's frame cost (build/bench/window_limit) follows for reference.
//   build/bench/key_to_pixels [--turns N]     (Xorg may need root)
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/pdf_writer.h"
#include "support/scratch_dir.h"
#include "ui/desktop_fixture.h"

// After every other header: Xlib's macros (None, Bool, Status) would break them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace pralune::test;

constexpr int PATCH = 16;
constexpr auto POLL = 2ms;
constexpr auto SETTLED = 250ms;
// Only a key that showed nothing reaches it.
constexpr auto TURN_LIMIT = 30s;
// A page counts as seen long ago when it was last shown this many turns before.
constexpr int LONG_AGO = 20;
constexpr const char* PROGRAM_TITLE = "Brisquel";
// "Fechar" of the open preferences, in the main window's pixels (as window_e2e_test clicks it).
constexpr int CLOSE_PREFERENCES_X = 1226, CLOSE_PREFERENCES_Y = 193;

// Set by SIGINT and SIGTERM: the turns stop, and the desktop and the program are ended on the
// way out.
std::atomic<bool> STOP{false};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Rgb {
    int r = 0, g = 0, b = 0;
};

std::string text_of(Rgb c) { return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")"; }

bool close_to(Rgb a, Rgb b, int tolerance = 8) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Page `page` (from 1): hues a golden angle apart, so that neighbours differ widely, at three
// brightnesses and well saturated, so that none is near white, black or the desk's greys.
Rgb page_colour(int page) {
    const double h = std::fmod(page * 137.508, 360.0) / 60.0;
    const double v = 0.55 + 0.15 * (page % 3), c = v * 0.75, x = c * (1 - std::abs(std::fmod(h, 2.0) - 1)), m = v - c;
    const int sector = static_cast<int>(h);
    const double rgb[6][3] = {{c, x, 0}, {x, c, 0}, {0, c, x}, {0, x, c}, {x, 0, c}, {c, 0, x}};
    const auto byte = [&](double f) { return static_cast<int>(std::lround((f + m) * 255)); };
    return {byte(rgb[sector][0]), byte(rgb[sector][1]), byte(rgb[sector][2])};
}

bool write_deck(const std::filesystem::path& path, int pages) {
    PdfSpec doc;
    for (int i = 1; i <= pages; ++i) {
        PdfPage page = text_page(A4_WIDTH, A4_HEIGHT, "Page " + std::to_string(i));
        page.lines.push_back("A flat colour over most of the page, text at its top");
        page.font_size = 24;
        const Rgb c = page_colour(i);
        page.boxes.push_back({36, 36, A4_WIDTH - 72, A4_HEIGHT - 150, {c.r / 255.0, c.g / 255.0, c.b / 255.0}});
        doc.pages.push_back(std::move(page));
    }
    return write_pdf(path, doc);
}

// The X server's error text for the last failed request of this process.
std::string LAST_X_ERROR = "no error text";
int note_x_error(Display* display, XErrorEvent* error) {
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    LAST_X_ERROR = text;
    return 0;
}

// The top-left corner, in root pixels, of a patch the probe reads.
struct Spot {
    int x = 0, y = 0;
};
Spot centre_of(const WindowGeometry& at) { return {at.left + at.width / 2 - PATCH / 2, at.top + at.height / 2 - PATCH / 2}; }

using Patch = std::vector<unsigned long>;  // the pixels, row by row

struct Turn {
    double projector_ms = 0, desk_ms = 0;
    // The first changed picture of a patch was not the one it settled on (a picture between
    // the old page and the new one, or one half drawn).
    bool between = false;
    Rgb projector, desk;  // where each patch settled
};

// The bench's own connection to the server: it reads patches of the root window and sends
// keys through XTest.
class Probe {
public:
    static std::expected<std::unique_ptr<Probe>, std::string> open(const std::string& name) {
        Display* display = XOpenDisplay(name.c_str());
        if (!display) return std::unexpected("the probe cannot open display " + name);
        std::unique_ptr<Probe> probe(new Probe(display));
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
            return std::unexpected("the X server on " + name + " has no XTest extension");
        }
        const Visual* visual = DefaultVisual(display, DefaultScreen(display));
        if (visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 || visual->blue_mask != 0xff) {
            return std::unexpected("the probe reads 24-bit RGB only; the server's default visual is another");
        }
        return probe;
    }
    ~Probe() { XCloseDisplay(display_); }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    std::expected<Patch, std::string> read(Spot at) {
        XImage* image = XGetImage(display_, root_, at.x, at.y, PATCH, PATCH, AllPlanes, ZPixmap);
        if (!image) {
            return std::unexpected("XGetImage at " + std::to_string(at.x) + "," + std::to_string(at.y) + ": " + LAST_X_ERROR);
        }
        Patch out;
        out.reserve(PATCH * PATCH);
        for (int y = 0; y < PATCH; ++y) {
            for (int x = 0; x < PATCH; ++x) out.push_back(XGetPixel(image, x, y) & 0xffffff);
        }
        XDestroyImage(image);
        return out;
    }
    static Rgb colour_of(const Patch& p) {
        const unsigned long centre = p[PATCH / 2 * PATCH + PATCH / 2];
        return {int(centre >> 16 & 0xff), int(centre >> 8 & 0xff), int(centre & 0xff)};
    }

    // A press and a release at once, as a clicker sends them.
    std::expected<void, std::string> tap(KeySym key) {
        const KeyCode code = XKeysymToKeycode(display_, key);
        if (code == 0) return std::unexpected(std::string("no key code for ") + XKeysymToString(key));
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XFlush(display_);
        return {};
    }

    // Whether `window`, or a window inside it, has the keyboard.
    bool has_keyboard(unsigned long window) {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        for (::Window at = focus; at != 0 && at != root_;) {
            if (at == window) return true;
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display_, at, &root, &parent, &children, &count)) return false;
            if (children) XFree(children);
            at = parent;
        }
        return false;
    }

    // Waits until both patches have stayed the same for `quiet`; gives where they settled.
    std::expected<std::pair<Patch, Patch>, std::string> settle(Spot projector, Spot desk, Clock::duration quiet) {
        std::pair<Patch, Patch> last;
        const auto began = Clock::now();
        for (auto still_since = began;; std::this_thread::sleep_for(POLL)) {
            if (STOP) return std::unexpected("interrupted");
            auto p = read(projector), d = read(desk);
            if (!p || !d) return std::unexpected(p ? d.error() : p.error());
            const auto now = Clock::now();
            if (now == began || *p != last.first || *d != last.second) still_since = now;
            last = {std::move(*p), std::move(*d)};
            if (now - still_since >= quiet) return last;
            if (now - began > TURN_LIMIT) return std::unexpected("the windows kept changing for 30 s");
        }
    }

    // Sends `key`, then polls both patches every 2 ms until each has changed and both have
    // been still for SETTLED.
    std::expected<Turn, std::string> turn(KeySym key, Spot projector, Spot desk) {
        struct Watch {
            Patch last, first;
            std::optional<double> changed_ms;
            Clock::time_point last_change;
        };
        auto before_p = read(projector), before_d = read(desk);
        if (!before_p || !before_d) return std::unexpected(before_p ? before_d.error() : before_p.error());
        Watch watches[2] = {{std::move(*before_p), {}, {}, {}}, {std::move(*before_d), {}, {}, {}}};
        const Spot spots[2] = {projector, desk};
        const auto sent = Clock::now();
        if (auto sent_key = tap(key); !sent_key) return std::unexpected(sent_key.error());
        for (int poll = 1;; ++poll) {
            if (STOP) return std::unexpected("interrupted");
            std::this_thread::sleep_until(sent + poll * POLL);
            // The desk's patch first: a poll then counts the desk as changed before the
            // projector only where it really was. Read the other way, a projector and a desk that
            // change between the two reads would show the desk first.
            Patch now[2];
            for (const int i : {1, 0}) {
                auto seen = read(spots[i]);
                if (!seen) return std::unexpected(seen.error());
                now[i] = std::move(*seen);
            }
            const auto at = Clock::now();
            for (int i = 0; i < 2; ++i) {
                Watch& w = watches[i];
                if (now[i] == w.last) continue;
                if (!w.changed_ms) {
                    w.changed_ms = ms(at - sent);
                    w.first = now[i];
                }
                w.last = std::move(now[i]);
                w.last_change = at;
            }
            if (watches[0].changed_ms && watches[1].changed_ms &&
                at - std::max(watches[0].last_change, watches[1].last_change) >= SETTLED) {
                break;
            }
            if (at - sent > TURN_LIMIT) {
                if (watches[0].changed_ms && watches[1].changed_ms) return std::unexpected("the windows kept changing for 30 s");
                return std::unexpected(std::string(watches[0].changed_ms ? "the desk" : "the projector") +
                                       " showed no change within 30 s of the key");
            }
        }
        return Turn{*watches[0].changed_ms, *watches[1].changed_ms,
                    watches[0].first != watches[0].last || watches[1].first != watches[1].last, colour_of(watches[0].last),
                    colour_of(watches[1].last)};
    }

private:
    explicit Probe(Display* display) : display_(display), root_(DefaultRootWindow(display)) {}
    Display* display_;
    ::Window root_;
};

struct Series {
    std::string name;
    std::vector<double> projector, desk;
    int projector_first = 0;  // turns where the projector changed no later than the desk
    int between = 0;          // turns where a patch showed a picture before the one it settled on

    void add(const Turn& t) {
        projector.push_back(t.projector_ms);
        desk.push_back(t.desk_ms);
        projector_first += t.projector_ms <= t.desk_ms;
        between += t.between;
    }
};

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto at = static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size()))) - 1;
    return v[std::min(at, v.size() - 1)];
}
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void print(const Series& s) {
    std::printf("  %-32s projector %6.1f %6.1f | desk %6.1f %6.1f | projector no later %d of %zu | between %d\n", s.name.c_str(),
                median(s.projector), percentile(s.projector, 0.9), median(s.desk), percentile(s.desk, 0.9), s.projector_first,
                s.projector.size(), s.between);
}

// One timed turn whose patches must settle on `expect`'s colour: a lost or doubled key would
// time another page.
std::expected<Turn, std::string> checked_turn(Probe& probe, KeySym key, Spot projector, Spot desk, Rgb expect,
                                              const std::string& what) {
    auto t = probe.turn(key, projector, desk);
    if (!t) return std::unexpected(what + ": " + t.error());
    if (!close_to(t->projector, expect) || !close_to(t->desk, expect)) {
        return std::unexpected(what + ": the projector shows " + text_of(t->projector) + " and the desk " + text_of(t->desk) +
                               ", the page is " + text_of(expect));
    }
    return t;
}

// build/pralune on the desktop, presenting on monitor 2.
class Program {
public:
    Program(const ScratchDir& scratch, const TwoMonitorDesktop& desktop, Probe& probe)
        : scratch_(scratch), desktop_(desktop), probe_(probe) {}
    ~Program() { end(); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void end() {
        if (program_) kill_with_children(*program_);
        program_.reset();
    }

    // Opens the deck, chooses monitor 2 in the preferences (as desktop_return does), closes
    // them, presents, and finds the desk's patch.
    std::expected<void, std::string> present(const std::filesystem::path& deck) {
        auto child = start_program(display(), scratch_.path(), {"--pdf", deck.string()},
                                   {"LC_ALL=C.UTF-8", "LANGUAGE=", "PATH=/usr/bin:/bin"});
        if (!child) return std::unexpected("the program did not start: " + child.error());
        program_.emplace(std::move(*child));
        const auto main = find_window(display(), program_->pid(), PROGRAM_TITLE);
        if (!main) return std::unexpected("the program showed no main window within 30 s");
        main_ = *main;
        const auto png = scratch_.path() / "main.png";
        const auto first_page = colour(page_colour(1).r, page_colour(1).g, page_colour(1).b, 8);
        const auto shows_first_page = [&](const auto& s) { return find_pixels(s, SLIDE_AREA, first_page).first > 50000; };
        if (!xdo(display(), {"windowfocus", "--sync", main_}) || !wait_for_shot(display(), main_, png, shows_first_page)) {
            return std::unexpected("the first page did not show in the main window");
        }
        if (!click_and_wait(display(), main_, OPTIONS_X, OPTIONS_Y, TAB_BAR, png)) {
            return std::unexpected("the preferences did not open");
        }
        const int entry_y = MONITOR_ENTRY_Y[1];
        const Box entry{MONITOR_COMBO.left, entry_y - 6, MONITOR_COMBO.right, entry_y + 6};
        if (!click_and_wait(display(), main_, MONITOR_COMBO_X, MONITOR_COMBO_Y, entry, png)) {
            return std::unexpected("the monitor list did not open");
        }
        if (!click_and_wait(display(), main_, MONITOR_ENTRY_X, entry_y, MONITOR_COMBO, png)) {
            return std::unexpected("monitor 2 was not chosen");
        }
        // The preferences closed ("Fechar"), as in a show: the presenter panel takes their place.
        if (!click_and_wait(display(), main_, CLOSE_PREFERENCES_X, CLOSE_PREFERENCES_Y, TAB_CONTENT, png)) {
            return std::unexpected("the preferences did not close");
        }
        // The pointer off the main window, so that no hover or laser dot draws during the turns.
        if (!xdo(display(), {"mousemove", "--sync", "1900", "1070"})) return std::unexpected("the pointer did not move away");
        if (auto f5 = probe_.tap(XK_F5); !f5) return std::unexpected(f5.error());
        const auto on_monitor_2 = [&] {
            const auto audience = find_window(display(), program_->pid(), "Audience View", 1s);
            return audience && covers_monitor_2(*audience);
        };
        if (!eventually(on_monitor_2, 60s)) return std::unexpected("the audience window did not go full screen on monitor 2");
        if (!probe_.has_keyboard(std::stoul(main_))) {
            return std::unexpected("the main window lost the keyboard to the audience window");
        }
        return find_desk_spot(png);
    }

    const std::string& main_window() const { return main_; }
    Spot desk() const { return desk_; }

private:
    const PrivateDisplay& display() const { return desktop_.display(); }
    bool covers_monitor_2(const std::string& window) {
        return window_geometry(display(), window) ==
                   WindowGeometry{MONITOR_1.left, MONITOR_1.top, MONITOR_1.width, MONITOR_1.height} &&
               run_on_display(display(), {"xprop", "-id", window, "_NET_WM_STATE"})
                       .value_or("")
                       .find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
    }

    // The desk's patch: the centre of the page in the main window's "Current Slide" view, the
    // central column (SLIDE_AREA) between the playlist and the presenter panel, whose "Proximo
    // slide" shows the next page. In the 1268 x 844 window the view letterboxes the A4 page at
    // about 404..786 x 232..772 and its colour fills 427..763 x 305..748, so the patch sits at
    // about 587,519, well inside the colour and below the text. It is found in a screenshot by
    // the first page's colour, so that it follows the view wherever it lays the page out.
    std::expected<void, std::string> find_desk_spot(const std::filesystem::path& png) {
        const auto at = window_geometry(display(), main_);
        const auto shot = grab_window(display(), main_, png);
        if (!at || !shot) return std::unexpected("no screenshot of the main window");
        const Rgb c = page_colour(1);
        const auto [count, page] = find_pixels(*shot, SLIDE_AREA, colour(c.r, c.g, c.b, 8));
        if (count < 50000 || page.width() < 4 * PATCH || page.height() < 4 * PATCH) {
            return std::unexpected("the main window's slide view does not show the first page (" + std::to_string(count) +
                                   " of its pixels)");
        }
        desk_ = {at->left + (page.left + page.right) / 2 - PATCH / 2, at->top + (page.top + page.bottom) / 2 - PATCH / 2};
        return {};
    }

    const ScratchDir& scratch_;
    const TwoMonitorDesktop& desktop_;
    Probe& probe_;
    std::optional<pralune::platform::ChildProcess> program_;
    std::string main_;
    Spot desk_;
};

const Spot PROJECTOR = centre_of({MONITOR_1.left, MONITOR_1.top, MONITOR_1.width, MONITOR_1.height});

// The program's turns: first forward through pages never shown, then sweeps back and forth
// over the pages seen (a page reached more than ten turns from a sweep's end was last shown
// 20 or more turns before), then Right and Left by turns, the Left timed.
std::expected<std::vector<Series>, std::string> program_turns(Probe& probe, Spot desk, int turns, int last_seen_page) {
    Series fresh{"never shown", {}, {}}, long_ago{"cached (shown 20+ turns before)", {}, {}},
        back{"back to the page just left", {}, {}};
    int page = 1, count = 0;
    std::map<int, int> shown_at{{1, 0}};
    const auto step = [&](KeySym key, Series* into) -> std::expected<void, std::string> {
        const int to = page + (key == XK_Right ? 1 : -1);
        const bool seen_long_ago = shown_at.contains(to) && count + 1 - shown_at[to] >= LONG_AGO;
        auto t = checked_turn(
            probe, key, PROJECTOR, desk, page_colour(to),
            "turn " + std::to_string(count + 1) + " (page " + std::to_string(page) + " to " + std::to_string(to) + ")");
        if (!t) return std::unexpected(t.error());
        ++count;
        page = to;
        shown_at[to] = count;
        if (into == &long_ago && !seen_long_ago) into = nullptr;
        if (into) into->add(*t);
        return {};
    };
    while (page < last_seen_page) {
        if (auto s = step(XK_Right, &fresh); !s) return std::unexpected(s.error());
    }
    for (KeySym key = XK_Left; long_ago.projector.size() < std::size_t(turns);) {
        if ((key == XK_Left && page == 1) || (key == XK_Right && page == last_seen_page)) {
            key = key == XK_Left ? XK_Right : XK_Left;
        }
        if (auto s = step(key, &long_ago); !s) return std::unexpected(s.error());
    }
    while (back.projector.size() < std::size_t(turns)) {
        if (auto s = step(XK_Right, nullptr); !s) return std::unexpected(s.error());
        if (auto s = step(XK_Left, &back); !s) return std::unexpected(s.error());
    }
    return std::vector<Series>{fresh, long_ago, back};
}

// The limit's two windows, in a process of their own as the program's are: --shm-windows.
struct ShmWindow {
    ::Window id = 0;
    int width = 0, height = 0;
    XImage* pictures[2] = {};
    XShmSegmentInfo segments[2] = {};
};

int shm_failure(const std::string& text) {
    std::fprintf(stderr, "key_to_pixels --shm-windows: %s\n", text.c_str());
    return 1;
}

// On the heap: each image keeps a pointer to its segment's record.
std::expected<std::unique_ptr<ShmWindow>, std::string> make_shm_window(Display* display, WindowGeometry at, bool audience) {
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, screen);
    // The audience one lies over its monitor as a full-screen window does; openbox leaves it be.
    attributes.override_redirect = audience;
    attributes.event_mask = ExposureMask | StructureNotifyMask | (audience ? 0 : KeyPressMask);
    auto made = std::make_unique<ShmWindow>();
    ShmWindow& w = *made;
    w.width = at.width;
    w.height = at.height;
    w.id = XCreateWindow(display, DefaultRootWindow(display), at.left, at.top, unsigned(at.width), unsigned(at.height), 0, depth,
                         InputOutput, visual, CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
    XStoreName(display, w.id, audience ? "key_to_pixels audience" : "key_to_pixels desk");
    if (!audience) {
        // Where the program's main window is, as its place asked by the program.
        XSizeHints hints{};
        hints.flags = USPosition | USSize;
        hints.x = at.left;
        hints.y = at.top;
        hints.width = at.width;
        hints.height = at.height;
        XSetWMNormalHints(display, w.id, &hints);
    }
    for (int i = 0; i < 2; ++i) {
        XImage* image = XShmCreateImage(display, visual, unsigned(depth), ZPixmap, nullptr, &w.segments[i], unsigned(at.width),
                                        unsigned(at.height));
        if (!image) return std::unexpected("XShmCreateImage failed");
        w.segments[i].shmid = shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
        if (w.segments[i].shmid < 0) return std::unexpected(std::string("shmget: ") + std::strerror(errno));
        w.segments[i].shmaddr = image->data = static_cast<char*>(shmat(w.segments[i].shmid, nullptr, 0));
        if (image->data == reinterpret_cast<char*>(-1)) return std::unexpected(std::string("shmat: ") + std::strerror(errno));
        w.segments[i].readOnly = False;
        if (!XShmAttach(display, &w.segments[i])) return std::unexpected("XShmAttach failed");
        XSync(display, False);
        // Gone with this process, however it ends, once the server let go too.
        shmctl(w.segments[i].shmid, IPC_RMID, nullptr);
        const Rgb c = page_colour(i + 1);
        const unsigned long pixel = (unsigned long)(c.r) << 16 | (unsigned long)(c.g) << 8 | (unsigned long)(c.b);
        for (int y = 0; y < image->height; ++y) {
            for (int x = 0; x < image->width; ++x) XPutPixel(image, x, y, pixel);
        }
        w.pictures[i] = image;
    }
    return made;
}

// The limit's windows have no one to hand an X error to: they print it.
int print_x_error(Display* display, XErrorEvent* error) {
    note_x_error(display, error);
    std::fprintf(stderr, "key_to_pixels --shm-windows: X error %s (request %d.%d)\n", LAST_X_ERROR.c_str(), error->request_code,
                 error->minor_code);
    return 0;
}

// Runs until killed: each key press on the desk window puts the other picture into both.
int run_shm_windows(WindowGeometry desk_at) {
    XSetErrorHandler(print_x_error);
    Display* display = XOpenDisplay(nullptr);
    if (!display) return shm_failure("cannot open the display");
    if (!XShmQueryExtension(display)) return shm_failure("the X server has no MIT-SHM extension");
    auto audience = make_shm_window(display, {MONITOR_1.left, MONITOR_1.top, MONITOR_1.width, MONITOR_1.height}, true);
    if (!audience) return shm_failure(audience.error());
    auto desk = make_shm_window(display, desk_at, false);
    if (!desk) return shm_failure(desk.error());
    const GC gc = DefaultGC(display, DefaultScreen(display));
    int shown = 0;
    const auto put = [&](const ShmWindow& w) {
        XShmPutImage(display, w.id, gc, w.pictures[shown], 0, 0, 0, 0, unsigned(w.width), unsigned(w.height), False);
    };
    XMapRaised(display, (*audience)->id);
    XMapRaised(display, (*desk)->id);
    bool mapped[2] = {false, false};
    bool ready = false;
    for (XEvent e;;) {
        XNextEvent(display, &e);
        const bool is_desk = e.xany.window == (*desk)->id;
        if (e.type == MapNotify) {
            mapped[is_desk] = true;
            if (is_desk) XSetInputFocus(display, (*desk)->id, RevertToParent, CurrentTime);
        } else if (e.type == Expose && e.xexpose.count == 0) {
            put(is_desk ? **desk : **audience);
        } else if (e.type == KeyPress) {
            shown = 1 - shown;
            put(**audience);
            XFlush(display);
            put(**desk);
        }
        XSync(display, False);
        if (!ready && mapped[0] && mapped[1]) {
            ready = true;
            put(**audience);
            put(**desk);
            XSync(display, False);
            std::printf("ready %lu %lu\n", (*desk)->id, (*audience)->id);
            std::fflush(stdout);
        }
    }
}

// The limit's windows where the program's were, timed by the probe: one series of `turns`.
std::expected<Series, std::string> shm_limit(Probe& probe, const PrivateDisplay& display, WindowGeometry desk_at, int turns) {
    const auto self = pralune::platform::self_exe_path();
    if (!self) return std::unexpected("the bench cannot find its own program file");
    pralune::platform::SpawnOptions o;
    o.argv = {*self,
              "--shm-windows",
              std::to_string(desk_at.left),
              std::to_string(desk_at.top),
              std::to_string(desk_at.width),
              std::to_string(desk_at.height)};
    o.stdout_mode = pralune::platform::ChildOutput::Capture;
    o.stderr_mode = pralune::platform::ChildOutput::Inherit;
    o.extra_env = {display.env()};
    auto child = pralune::platform::ChildProcess::spawn(o);
    if (!child) return std::unexpected("the limit's windows did not start: " + child.error());
    EndsWithTest ends(*child);
    unsigned long desk = 0;
    const auto until = Clock::now() + 30s;
    while (desk == 0) {
        const auto state = child->try_wait();
        if (!state) return std::unexpected("the limit's windows: " + state.error());
        if (*state) return std::unexpected("the limit's windows ended before they showed (their error is above)");
        std::istringstream said(child->captured_stdout());
        std::string word;
        if (said >> word && word == "ready") said >> desk;
        if (Clock::now() > until) return std::unexpected("the limit's windows did not show within 30 s");
        if (desk == 0) child->sleep_until_exit(20ms);
    }
    const auto at = window_geometry(display, std::to_string(desk));
    if (!at) return std::unexpected("no geometry of the limit's desk window");
    if (!probe.has_keyboard(desk)) return std::unexpected("the limit's desk window did not get the keyboard");
    const Spot desk_spot = centre_of(*at);
    if (auto still = probe.settle(PROJECTOR, desk_spot, 500ms); !still) return std::unexpected(still.error());
    Series limit{"MIT-SHM limit", {}, {}};
    for (int i = 0; i < turns; ++i) {
        auto t = checked_turn(probe, XK_Right, PROJECTOR, desk_spot, page_colour(i % 2 == 0 ? 2 : 1),
                              "limit turn " + std::to_string(i + 1));
        if (!t) return std::unexpected(t.error());
        limit.add(*t);
    }
    return limit;
}

// build/bench/window_limit's own figures on the same display, or why there are none.
std::string gl_limit(const PrivateDisplay& display) {
    pralune::platform::SpawnOptions o;
    o.argv = {std::string(PRALUNE_BUILD_DIR) + "/bench/window_limit", "--frames", "60"};
    o.stdout_mode = pralune::platform::ChildOutput::Capture;
    o.stderr_mode = pralune::platform::ChildOutput::Inherit;
    o.extra_env = {display.env()};
    auto ran = pralune::platform::run_capture(o);
    if (!ran) return "  not measured: " + ran.error() + "\n";
    if (!ran->first.code || *ran->first.code != 0) return "  not measured: window_limit failed (its error is above)\n";
    return ran->second;
}

void row(const char* what, const std::vector<double>& program, const std::vector<double>& limit) {
    const double pm = median(program), pp = percentile(program, 0.9), lm = median(limit), lp = percentile(limit, 0.9);
    std::printf("  %-30s %7.1f %7.1f   %7.1f %7.1f   %6.1f %6.1f\n", what, pm, pp, lm, lp, lm > 0 ? pm / lm : 0,
                lp > 0 ? pp / lp : 0);
}

int bench(int turns) {
    ScratchDir scratch;
    TwoMonitorDesktop desktop(scratch.path(), true);
    if (!desktop.unavailable().empty()) {
        std::fprintf(stderr, "key_to_pixels: %s\n", desktop.unavailable().c_str());
        return 77;  // no desktop here, which ctest reports as skipped
    }
    const auto fail = [](const std::string& text) {
        std::fprintf(stderr, "key_to_pixels: %s\n", text.c_str());
        return 1;
    };
    if (!desktop.failure().empty()) return fail(desktop.failure());
    auto probe = Probe::open(desktop.display().name());
    if (!probe) return fail(probe.error());

    // Every sweep needs a dozen pages seen, so that some were shown 20 turns before.
    const int last_seen_page = std::max(turns, LONG_AGO / 2 + 1) + 1;
    const auto deck = scratch.path() / "deck.pdf";
    if (!write_deck(deck, std::max(40, last_seen_page + 6))) return fail("the deck could not be written");
    Program program(scratch, desktop, **probe);
    if (auto shown = program.present(deck); !shown) return fail(shown.error());
    const auto main_at = window_geometry(desktop.display(), program.main_window());
    if (!main_at) return fail("no geometry of the main window");
    if (auto still = (*probe)->settle(PROJECTOR, program.desk(), 1s); !still) {
        return fail(still.error());
    } else if (!close_to(Probe::colour_of(still->first), page_colour(1))) {
        return fail("the projector shows " + text_of(Probe::colour_of(still->first)) + ", not the first page");
    }
    auto series = program_turns(**probe, program.desk(), turns, last_seen_page);
    if (!series) return fail(series.error());
    program.end();

    auto limit = shm_limit(**probe, desktop.display(), *main_at, turns);
    if (!limit) return fail(limit.error());

    std::printf("key_to_pixels: key (XTest) to pixels (XGetImage of a %dx%d patch every %lld ms), Xorg dummy, openbox, %s\n",
                PATCH, PATCH, static_cast<long long>(POLL.count()), "Mesa software GL");
    std::printf("  program's main window %dx%d at %d,%d; desk patch at %d,%d; projector patch at %d,%d; times in ms\n",
                main_at->width, main_at->height, main_at->left, main_at->top, program.desk().x, program.desk().y, PROJECTOR.x,
                PROJECTOR.y);
    for (const Series& s : *series) print(s);
    print(*limit);
    std::printf(
        "\nGL stack's frame cost on the same display (build/bench/window_limit: its own 1268x844 and 1920x1080 windows,\n"
        "each redrawn whole with one textured quad a frame; a frame's cost, not key to pixels, and no bound for the\n"
        "program, which draws a smaller audience window and only the changed part of the main one):\n%s",
        gl_limit(desktop.display()).c_str());

    const Series& fresh = (*series)[0];
    const Series& cached = (*series)[1];
    const Series& back = (*series)[2];
    std::printf("\nprogram beside the MIT-SHM limit, ms        program          limit        program/limit\n");
    std::printf("  %-30s %7s %7s   %7s %7s   %6s %6s\n", "", "median", "p90", "median", "p90", "median", "p90");
    row("key to projector, cached", cached.projector, limit->projector);
    row("key to projector, never shown", fresh.projector, limit->projector);
    row("key to projector, back", back.projector, limit->projector);
    row("key to desk, cached", cached.desk, limit->desk);
    row("key to desk, never shown", fresh.desk, limit->desk);
    row("key to desk, back", back.desk, limit->desk);
    std::printf("  projector no later than desk: cached %d of %zu, never shown %d of %zu, back %d of %zu; limit %d of %zu\n",
                cached.projector_first, cached.projector.size(), fresh.projector_first, fresh.projector.size(),
                back.projector_first, back.projector.size(), limit->projector_first, limit->projector.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "--shm-windows") == 0) {
        return run_shm_windows({std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])});
    }
    int turns = 30;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--turns") == 0 && i + 1 < argc) {
            turns = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: key_to_pixels [--turns N]\n");
            return 2;
        }
    }
    XSetErrorHandler(note_x_error);
    struct sigaction stop {};
    stop.sa_handler = [](int) { STOP = true; };
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    // An escaping exception still ends the desktop and the program on its way out.
    try {
        return bench(turns);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "key_to_pixels: %s\n", e.what());
        return 1;
    }
}
