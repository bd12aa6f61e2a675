#pragma once
// What the program knows of the machine it runs on: the GPU adapter, a render-mode label
// derived from the adapter's kind, and the CPU and memory figures of the status bar.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gpu_adapter.h"
#include "platform/system_stats.h"

namespace pralune {

inline constexpr std::string_view MODE_DISCRETE_GPU = "High Performance GPU Mode (VRAM Cache)";
inline constexpr std::string_view MODE_INTEGRATED_GPU = "Hybrid Mode (Integrated)";
inline constexpr std::string_view MODE_SOFTWARE = "Software CPU Fallback";
inline constexpr std::string_view MODE_NO_ADAPTER = "CPU Optimized";

// The render-mode label of an adapter kind; no adapter at all gives MODE_NO_ADAPTER.
std::string_view mode_label_for(std::optional<platform::GpuDeviceType> device_type);

struct RenderProfile {
    using Clock = std::chrono::steady_clock;

    platform::SystemStats system;  // as last refreshed
    std::string gpu_name;          // adapter name, or "None / Fallback"
    std::string gpu_backend;       // adapter back end, or "Software CPU"
    std::string mode_label;        // one of the MODE_ labels
    Clock::time_point last_refresh;
    std::uint64_t ram_used = 0;   // bytes: total minus available at the last refresh; 0 before
    std::uint64_t ram_total = 0;  // bytes, taken once at detection
    float cpu_percent = 0.0f;     // mean over all processors at the last refresh; 0 before

    // Builds the profile once at start. `adapter` is what the GPU interface answered
    // (nothing when it offers none); `system` is a fresh, empty statistics record.
    static RenderProfile detect(std::optional<platform::GpuAdapter> adapter,
                                platform::SystemStats system = platform::SystemStats(),
                                Clock::time_point now = Clock::now());

    // Called every frame: recomputes the CPU and memory figures once more than one second
    // has passed since the last refresh. True when it did, so the caller asks for a repaint.
    bool refresh_if_due(Clock::time_point now = Clock::now());

    // True for the discrete-GPU label only: the render worker then renders on the GPU.
    bool wants_gpu() const { return mode_label.find("GPU") != std::string::npos; }
};

}  // namespace pralune
