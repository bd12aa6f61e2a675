#pragma once
// X errors that the program survives. Xlib's default handler ends the process at the first
// error, and SDL passes every error it does not expect on to it; a request on a window of
// another client (a window manager's) fails whenever that client has gone meanwhile.
//
// UI thread only. Xlib has one error handler for the whole process and calls it on the
// thread that reads the error; a trap takes only the errors read on its own thread.
#include <expected>
#include <optional>
#include <string>

// Xlib's Display, without Xlib's macros (None, Success, ...) in every file that includes this.
struct _XDisplay;

namespace pralune::platform {

// From now on each X error is written to the log at error level as one record (the error,
// the request that failed, the resource it named), and the program goes on. Called once
// SDL's video has started: SDL sets its own handlers only around its own requests and puts
// the one before them back.
void log_x_errors();

// Catches the errors of the requests made on one connection between its making and
// result(), for requests on windows of other clients, which may be gone. The errors are
// logged as every other is. Traps nest; the innermost one open when a request was made
// takes its error.
class XErrorTrap {
public:
    explicit XErrorTrap(_XDisplay* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Waits until the server has handled every request made so far (a request that has no
    // reply reports its error only then) and gives the first error of the trap's requests.
    std::expected<void, std::string> result();

private:
    friend struct XErrorRecorder;
    using AnyHandler = void (*)();  // Xlib's XErrorHandler

    _XDisplay* display_;
    unsigned long first_request_;  // the serial of the trap's first request
    unsigned long synced_next_;  // the next request's serial when the trap last waited
    XErrorTrap* outer_;
    AnyHandler previous_handler_;
    std::optional<std::string> error_;
};

}  // namespace pralune::platform
