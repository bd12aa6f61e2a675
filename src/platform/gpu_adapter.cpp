#include "platform/gpu_adapter.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace pralune::platform {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

template <std::size_t N>
bool mentions_any(const std::string& haystack, const std::array<std::string_view, N>& needles) {
    return std::any_of(needles.begin(), needles.end(),
                       [&](std::string_view n) { return haystack.find(n) != std::string::npos; });
}

constexpr std::array<std::string_view, 3> SOFTWARE = {"llvmpipe", "softpipe", "swrast"};
// Paravirtual drivers of virtual machines and WSL.
constexpr std::array<std::string_view, 5> VIRTUAL = {"virgl", "svga3d", "vmware", "virtualbox", "d3d12"};
// GPUs that share the processor's memory; AMD processor graphics go by their chip names.
constexpr std::array<std::string_view, 13> INTEGRATED = {
    "intel", "mali", "adreno", "powervr", "vivante", "v3d",  "raven",
    "picasso", "renoir", "cezanne", "rembrandt", "vangogh", "phoenix"};
constexpr std::array<std::string_view, 5> DISCRETE = {"nvidia", "geforce", "quadro", "radeon", "amd"};

}  // namespace

GpuAdapter gl_adapter(std::string_view renderer, std::string_view vendor) {
    const std::string both = lower(renderer) + " " + lower(vendor);
    GpuDeviceType type = GpuDeviceType::Other;
    if (mentions_any(both, SOFTWARE)) {
        type = GpuDeviceType::Cpu;
    } else if (mentions_any(both, VIRTUAL)) {
        type = GpuDeviceType::VirtualGpu;
    } else if (mentions_any(both, INTEGRATED)) {
        type = GpuDeviceType::IntegratedGpu;
    } else if (mentions_any(both, DISCRETE)) {
        type = GpuDeviceType::DiscreteGpu;
    }
    return GpuAdapter{std::string(renderer), "Gl", type};
}

}  // namespace pralune::platform
