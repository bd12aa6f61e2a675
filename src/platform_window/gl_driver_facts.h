#pragma once
// What the driver of the current OpenGL context says about its device.
#include <optional>

#include "platform/gpu_adapter.h"

namespace pralune::platform {

// Mesa's answer through GLX_MESA_query_renderer for the context current on this thread;
// nothing off X11, without the extension (NVIDIA's own driver) or when it does not answer.
std::optional<GlDriverFacts> current_gl_driver_facts();

}  // namespace pralune::platform
