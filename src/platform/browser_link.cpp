/*
 * Checks a web address and hands it to xdg-open as a separate process. The check runs before
 * anything is spawned, so a refused address starts no child, and the opener's output is discarded.
 */
#include "platform/browser_link.h"

#include "platform/process.h"

namespace pralune::platform {

namespace {
constexpr std::string_view SECURE_SCHEME = "https://";
}

bool is_openable_link(std::string_view address) {
    if (!address.starts_with(SECURE_SCHEME) || address.size() == SECURE_SCHEME.size()) return false;
    for (unsigned char c : address) {
        // The unsigned type matters: as signed char, UTF-8 bytes from 0x80 up would be negative
        // and be refused here.
        if (c <= 0x20 || c == 0x7F) return false;
    }
    return true;
}

std::vector<std::string> browser_argv(std::string_view address) { return {"xdg-open", std::string(address)}; }

std::expected<void, std::string> open_in_browser(std::string_view address) {
    if (!is_openable_link(address)) {
        return std::unexpected("not a secure web address: \"" + std::string(address) + "\"");
    }
    SpawnOptions options;
    options.argv = browser_argv(address);
    options.search_path = true;
    options.stdout_mode = ChildOutput::Discard;
    options.stderr_mode = ChildOutput::Discard;
    auto child = ChildProcess::spawn(options);
    if (!child) return std::unexpected(child.error());
    // The handle goes now; the opener finishes on its own and is reaped in the background.
    return {};
}

}  // namespace pralune::platform
