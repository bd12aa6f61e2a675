#pragma once
// Drawing a texture with no transparent pixel for less on a software renderer, with the same
// pixels as ImGui::Image.
#include <imgui.h>

#include "platform_window/window_shell.h"

namespace pralune::platform {

// ImGui::Image of `size` at the cursor. An opaque texture is drawn without blending: nothing
// behind it shows through, so the pixels stay the same. With `at_least_texture_size` (the
// caller draws it at its texture's size or larger) it is also sampled from its full-size level
// alone, which is what trilinear filtering samples there; below that size trilinear blends in
// the next level and stays.
void opaque_image(const GuiTexture& texture, ImVec2 size, bool at_least_texture_size);

// The callbacks opaque_image() puts around the image it draws.
bool begins_opaque_image(const ImDrawCmd& cmd);
bool ends_opaque_image(const ImDrawCmd& cmd);

}  // namespace pralune::platform
