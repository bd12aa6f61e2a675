#pragma once
// What the GPU interface reports about its adapter. On Linux the adapter is the window
// shell's OpenGL context, described by its renderer and vendor strings.
#include <string>
#include <string_view>

namespace pralune::platform {

enum class GpuDeviceType { DiscreteGpu, IntegratedGpu, VirtualGpu, Cpu, Other };

struct GpuAdapter {
    std::string name;     // shown to the operator
    std::string backend;  // "Vulkan", "Dx12", "Gl", "Metal", "BrowserWebGpu" or "Empty"
    GpuDeviceType device_type = GpuDeviceType::Other;
};

// The adapter behind an OpenGL context, from GL_RENDERER and GL_VENDOR: named after the
// renderer, back end "Gl". Software rasterisers (llvmpipe, softpipe, swrast) are CPU devices.
GpuAdapter gl_adapter(std::string_view renderer, std::string_view vendor);

}  // namespace pralune::platform
