#pragma once
#include <string>

namespace pralune::platform {

// Writes the caption and text to standard error, then shows a modal error box with no
// owner window and blocks the calling thread until it is closed. Without a display (or with
// PRALUNE_NO_MESSAGE_BOX set) it returns after the text.
void show_error_box(const std::string& caption, const std::string& text);

}  // namespace pralune::platform
