#pragma once
#include <string>

namespace pralune::platform {

// Shows a modal error box with no owner window and blocks the calling thread until it is
// closed. Without a display the caption and text go to standard error and it returns at once.
void show_error_box(const std::string& caption, const std::string& text);

}  // namespace pralune::platform
