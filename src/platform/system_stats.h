#pragma once
// CPU and memory figures of the machine, read from the proc file system.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace pralune::platform {

class SystemStats {
public:
    // Starts empty: no usages, no memory figures. `proc_root` is "/proc" except in tests,
    // which point it at a folder holding their own "stat" and "meminfo".
    explicit SystemStats(std::filesystem::path proc_root = "/proc");

    // Per-processor usage since the previous refresh (since boot on the first one).
    // A file that cannot be read leaves the figures as they were.
    void refresh_cpu_usage();
    void refresh_memory();

    // Percent, 0 to 100, one per processor in the order the system lists them.
    std::span<const float> cpu_usages() const { return usages_; }
    std::uint64_t total_memory() const { return total_bytes_; }
    std::uint64_t available_memory() const { return available_bytes_; }

private:
    struct CpuTicks {
        std::uint64_t busy = 0;
        std::uint64_t total = 0;
    };

    std::filesystem::path root_;
    std::vector<CpuTicks> previous_;
    std::vector<float> usages_;
    std::uint64_t total_bytes_ = 0;
    std::uint64_t available_bytes_ = 0;
};

}  // namespace pralune::platform
