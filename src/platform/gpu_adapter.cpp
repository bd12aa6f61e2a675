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
// Cards of their own that carry an integrated maker's name.
constexpr std::array<std::string_view, 2> DISCRETE_FIRST = {"intel(r) arc", "intel arc"};
// GPUs that share the processor's memory; AMD processor graphics go by their chip or
// model names.
constexpr std::array<std::string_view, 21> INTEGRATED = {
    "intel",  "mali",    "adreno",  "powervr",   "vivante", "v3d",    "tegra",
    "raven",  "picasso", "renoir",  "cezanne",   "rembrandt", "vangogh", "phoenix",
    "gfx1103", "gfx1035", "gfx1036", "radeon graphics", "780m", "760m", "680m"};
constexpr std::array<std::string_view, 6> DISCRETE = {"nvidia", "geforce", "quadro", "nouveau", "radeon", "amd"};

GpuDeviceType from_strings(const std::string& both) {
    if (mentions_any(both, SOFTWARE)) return GpuDeviceType::Cpu;
    if (mentions_any(both, VIRTUAL)) return GpuDeviceType::VirtualGpu;
    if (mentions_any(both, DISCRETE_FIRST)) return GpuDeviceType::DiscreteGpu;
    if (mentions_any(both, INTEGRATED)) return GpuDeviceType::IntegratedGpu;
    if (mentions_any(both, DISCRETE)) return GpuDeviceType::DiscreteGpu;
    return GpuDeviceType::Other;
}

}  // namespace

GpuAdapter gl_adapter(std::string_view renderer, std::string_view vendor, std::optional<GlDriverFacts> driver) {
    const std::string both = lower(renderer) + " " + lower(vendor);
    GpuDeviceType type = GpuDeviceType::Other;
    if (driver) {
        // A paravirtual device is accelerated by the host; Mesa cannot tell it apart otherwise.
        if (mentions_any(both, VIRTUAL)) type = GpuDeviceType::VirtualGpu;
        else if (!driver->accelerated) type = GpuDeviceType::Cpu;
        else type = driver->unified_memory ? GpuDeviceType::IntegratedGpu : GpuDeviceType::DiscreteGpu;
    } else if (vendor == "NVIDIA Corporation") {
        // NVIDIA's own driver: its processor-built GPUs (Tegra) say so in the renderer.
        type = lower(renderer).find("tegra") != std::string::npos ? GpuDeviceType::IntegratedGpu
                                                                  : GpuDeviceType::DiscreteGpu;
    } else {
        type = from_strings(both);
    }
    return GpuAdapter{std::string(renderer), "Gl", type};
}

}  // namespace pralune::platform
