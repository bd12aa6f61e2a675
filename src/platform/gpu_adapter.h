#pragma once
// What the GPU interface reports about its adapter. On Linux the adapter is the window
// shell's OpenGL context, described by its driver and its renderer and vendor strings.
#include <optional>
#include <string>
#include <string_view>

namespace pralune::platform {

enum class GpuDeviceType { DiscreteGpu, IntegratedGpu, VirtualGpu, Cpu, Other };

struct GpuAdapter {
    std::string name;     // shown to the operator
    std::string backend;  // "Vulkan", "Dx12", "Gl", "Metal", "BrowserWebGpu" or "Empty"
    GpuDeviceType device_type = GpuDeviceType::Other;
};

// What a Mesa driver says of its device (GLX_MESA_query_renderer).
struct GlDriverFacts {
    bool accelerated = false;     // false for the software rasterisers
    bool unified_memory = false;  // the device shares the processor's memory
};

// The adapter behind an OpenGL context: named after GL_RENDERER, back end "Gl". The device
// type comes from the driver where it says so: Mesa's facts (a paravirtual device stays
// virtual, one that is not accelerated runs on the CPU, unified memory means integrated),
// else NVIDIA's own driver by its vendor string; the strings are read only as a last resort.
GpuAdapter gl_adapter(std::string_view renderer, std::string_view vendor,
                      std::optional<GlDriverFacts> driver = std::nullopt);

}  // namespace pralune::platform
