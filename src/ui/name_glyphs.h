#pragma once
// File names and paths come in any script: their characters join the font atlas as they
// appear on screen.
#include "platform_window/window_shell.h"

namespace pralune::ui {

struct App;

// Looks at the names and paths the main window shows (playlist entries and their names, the
// current document, its status, the slide videos, the logo and player paths, the source
// names); when one holds characters the atlas lacks and an installed font has, asks the
// shell to build the atlas again before the next frame, and for that frame.
void add_glyphs_of_shown_names(App& app, platform::FramePort& port);

}  // namespace pralune::ui
