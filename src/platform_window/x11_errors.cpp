#include "platform_window/x11_errors.h"

#include "platform/log.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace pralune::platform {

namespace {

// The innermost open trap of this thread.
thread_local XErrorTrap* innermost_trap = nullptr;

// The first request number of Xlib's extensions; below it the core protocol's.
constexpr unsigned char FIRST_EXTENSION_REQUEST = 128;

// One line for an X error: the error, the request that failed and the resource it named.
std::string describe_x_error(Display* display, const XErrorEvent& error) {
    // Both look-ups read Xlib's own tables and message file: no request goes to the server,
    // which an error handler must not make.
    char what[256] = "";
    XGetErrorText(display, error.error_code, what, sizeof what);
    char number[32];
    std::snprintf(number, sizeof number, "%u", unsigned(error.request_code));
    char request[128] = "";
    if (error.request_code < FIRST_EXTENSION_REQUEST) {
        XGetErrorDatabaseText(display, "XRequest", number, number, request, sizeof request);
    } else {
        std::snprintf(request, sizeof request, "extension request %u.%u", unsigned(error.request_code),
                      unsigned(error.minor_code));
    }
    char line[512];
    std::snprintf(line, sizeof line, "X error %s (code %u) of %s on resource 0x%lx (request number %lu)", what,
                  unsigned(error.error_code), request, error.resourceid, error.serial);
    return line;
}

}  // namespace

struct XErrorRecorder {
    static int on_error(Display* display, XErrorEvent* error) {
        const std::string record = describe_x_error(display, *error);
        log_error("[pralune::x11] " + record);
        for (XErrorTrap* trap = innermost_trap; trap; trap = trap->outer_) {
            if (trap->display_ != display || error->serial < trap->first_request_) continue;
            if (!trap->error_) trap->error_ = record;
            break;
        }
        return 0;  // Xlib's caller sees its request fail; the program goes on
    }
};

void log_x_errors() { XSetErrorHandler(&XErrorRecorder::on_error); }

XErrorTrap::XErrorTrap(Display* display)
    : display_(display),
      first_request_(NextRequest(display)),
      synced_next_(first_request_),
      outer_(innermost_trap),
      previous_handler_(reinterpret_cast<AnyHandler>(XSetErrorHandler(&XErrorRecorder::on_error))) {
    innermost_trap = this;
}

XErrorTrap::~XErrorTrap() {
    // Requests made since the last result() report their errors to this trap, not to the
    // handler it puts back.
    if (NextRequest(display_) != synced_next_) XSync(display_, False);
    innermost_trap = outer_;
    XSetErrorHandler(reinterpret_cast<::XErrorHandler>(previous_handler_));
}

std::expected<void, std::string> XErrorTrap::result() {
    XSync(display_, False);
    synced_next_ = NextRequest(display_);
    if (error_) return std::unexpected(*error_);
    return {};
}

}  // namespace pralune::platform
