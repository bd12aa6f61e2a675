#pragma once
// Opening a web address in the user's browser: xdg-open with the address as its one
// argument, started from an argument vector and not waited for.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace pralune::platform {

// True for "https://" followed by at least one character and no white space or control
// characters: nothing else is handed to the browser.
bool is_openable_link(std::string_view address);

// The opener's whole argument vector, program first.
std::vector<std::string> browser_argv(std::string_view address);

// Starts the opener and returns at once; its end is reaped in the background. Fails with a
// text naming the refused address or the start failure.
std::expected<void, std::string> open_in_browser(std::string_view address);

}  // namespace pralune::platform
