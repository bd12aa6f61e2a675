/*
 * Describes the machine for display and for choosing a render mode. Detection takes one reading,
 * fixes the adapter texts and the label, and leaves the usage figures at 0. The per-frame refresh
 * then replaces those figures, but only once enough time has passed since last_refresh, which both
 * steps set.
 */
#include "controller/render_profile.h"

#include <numeric>

namespace pralune {

using platform::GpuDeviceType;

std::string_view mode_label_for(std::optional<GpuDeviceType> device_type) {
    if (!device_type) return MODE_NO_ADAPTER;
    switch (*device_type) {
        case GpuDeviceType::DiscreteGpu: return MODE_DISCRETE_GPU;
        case GpuDeviceType::IntegratedGpu: return MODE_INTEGRATED_GPU;
        case GpuDeviceType::VirtualGpu:
        case GpuDeviceType::Cpu:
        case GpuDeviceType::Other: return MODE_SOFTWARE;
    }
    // Reached only by a value outside the enumerators listed above.
    return MODE_SOFTWARE;
}

RenderProfile RenderProfile::detect(std::optional<platform::GpuAdapter> adapter,
                                    platform::SystemStats system, Clock::time_point now) {
    system.refresh_cpu_usage();
    system.refresh_memory();
    std::string name = "None / Fallback";
    std::string backend = "Software CPU";
    std::string_view label = mode_label_for(std::nullopt);
    if (adapter) {
        name = std::move(adapter->name);
        backend = std::move(adapter->backend);
        label = mode_label_for(adapter->device_type);
    }
    // Read after refresh_memory has filled the record and before the record is moved into the
    // profile.
    const std::uint64_t total = system.total_memory();
    RenderProfile profile{.system = std::move(system),
                          .gpu_name = std::move(name),
                          .gpu_backend = std::move(backend),
                          .mode_label = std::string(label),
                          .last_refresh = now,
                          .ram_used = 0,
                          .ram_total = total,
                          .cpu_percent = 0.0f};
    return profile;
}

bool RenderProfile::refresh_if_due(Clock::time_point now) {
    // Seconds as a 32-bit float, the whole seconds and the nanoseconds added separately.
    const auto elapsed = std::max(now - last_refresh, Clock::duration::zero());
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - whole);
    const float seconds = static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / 1e9f;
    // Strictly more than one second: 1.5 s gives 1 + 0.5 and refreshes, while 1 s and 50 ns rounds
    // to 1.0f and waits for a later frame.
    if (!(seconds > 1.0f)) return false;

    system.refresh_cpu_usage();
    system.refresh_memory();
    const auto usages = system.cpu_usages();
    // An empty processor list gives 0 instead of a division by zero.
    cpu_percent = usages.empty() ? 0.0f
                                 : std::accumulate(usages.begin(), usages.end(), 0.0f) /
                                       static_cast<float>(usages.size());
    const std::uint64_t total = system.total_memory();
    // The min keeps the unsigned subtraction from wrapping if more memory is reported available
    // than exists: total 8 and available 9 give 0 used.
    ram_used = total - std::min(system.available_memory(), total);
    last_refresh = now;
    return true;
}

}  // namespace pralune
