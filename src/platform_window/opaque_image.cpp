#include "platform_window/opaque_image.h"

#include <GL/gl.h>

#include <cstdint>

// OpenGL 3.3, exported by the system's libGL.
extern "C" void glBindSampler(GLuint unit, GLuint sampler);

namespace pralune::platform {

namespace {

// The callbacks run inside the GUI renderer, which draws its images on texture unit 0.
// Their data is the sampler to bind, 0 for none.
GLuint sampler_of(const ImDrawCmd* cmd) {
    return static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(cmd->UserCallbackData));
}

void begin_opaque(const ImDrawList*, const ImDrawCmd* cmd) {
    glDisable(GL_BLEND);
    if (const GLuint sampler = sampler_of(cmd)) glBindSampler(0, sampler);
}

void end_opaque(const ImDrawList*, const ImDrawCmd* cmd) {
    if (sampler_of(cmd)) glBindSampler(0, 0);
    glEnable(GL_BLEND);
}

}  // namespace

bool begins_opaque_image(const ImDrawCmd& cmd) { return cmd.UserCallback == &begin_opaque; }
bool ends_opaque_image(const ImDrawCmd& cmd) { return cmd.UserCallback == &end_opaque; }

void opaque_image(const GuiTexture& texture, ImVec2 size, bool at_least_texture_size) {
    if (!texture.opaque()) {
        ImGui::Image(texture.gui_id(), size);
        return;
    }
    const GLuint sampler = at_least_texture_size ? texture.opaque()->full_level_sampler : 0;
    void* data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(sampler));
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddCallback(begin_opaque, data);
    ImGui::Image(texture.gui_id(), size);
    list->AddCallback(end_opaque, data);
}

}  // namespace pralune::platform
