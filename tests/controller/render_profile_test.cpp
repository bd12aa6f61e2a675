/*
 * Checks how a render profile is chosen from the graphics adapter, how an adapter is classified
 * from its driver's strings and facts, and how often the system figures are read again. Those
 * figures come from a temporary folder holding files in the layout of Linux's /proc, so the
 * results do not depend on the machine. Times are passed in as arguments, which lets the refresh
 * test step around the one-second limit without sleeping.
 */
#include "controller/render_profile.h"

#include <gtest/gtest.h>

#include "support/pdf_writer.h"
#include "support/temp_folder.h"

namespace pralune {
namespace {

using platform::GpuDeviceType;
using namespace std::chrono_literals;

TEST(RenderProfile, LabelFollowsTheDeviceType) {
    struct Case {
        // Empty stands for no adapter found at all, which gets a different label from an adapter
        // that is itself a CPU renderer.
        std::optional<GpuDeviceType> type;
        std::string_view label;
        // True for discrete hardware alone; an integrated GPU has its own label but does not ask
        // for the GPU path.
        bool gpu;
    };
    const Case cases[] = {
        {GpuDeviceType::DiscreteGpu, "High Performance GPU Mode (VRAM Cache)", true},
        {GpuDeviceType::IntegratedGpu, "Hybrid Mode (Integrated)", false},
        {GpuDeviceType::VirtualGpu, "Software CPU Fallback", false},
        {GpuDeviceType::Cpu, "Software CPU Fallback", false},
        {GpuDeviceType::Other, "Software CPU Fallback", false},
        {std::nullopt, "CPU Optimized", false},
    };
    // Left empty on purpose: detection has to work when neither stat nor meminfo can be read.
    test::TempFolder proc;
    for (const Case& c : cases) {
        std::optional<platform::GpuAdapter> adapter;
        if (c.type) adapter = platform::GpuAdapter{"Adapter X", "Gl", *c.type};
        const auto profile = RenderProfile::detect(adapter, platform::SystemStats(proc.path()));
        EXPECT_EQ(profile.mode_label, c.label);
        EXPECT_EQ(profile.wants_gpu(), c.gpu) << c.label;
        // The adapter's own name and backend are kept whatever its type; the substitutes appear
        // only when there is no adapter.
        EXPECT_EQ(profile.gpu_name, c.type ? "Adapter X" : "None / Fallback");
        EXPECT_EQ(profile.gpu_backend, c.type ? "Gl" : "Software CPU");
    }
}

// Renderer and vendor strings as common drivers give them, with what a Mesa driver also
// reports of its device (nothing for NVIDIA's own driver, or without GLX).
TEST(RenderProfile, DriverAndStringsGiveTheDeviceType) {
    using platform::GlDriverFacts;
    // In the rows below, a false first flag goes with a CPU renderer. With the first flag true,
    // the second separates integrated (true) from discrete (false), unless the renderer string
    // says that the device is virtual.
    const GlDriverFacts software{false, true};
    const GlDriverFacts own_memory{true, false};
    const GlDriverFacts shared_memory{true, true};
    struct Case {
        std::string_view renderer;
        std::string_view vendor;
        std::optional<GlDriverFacts> driver;
        GpuDeviceType type;
    };
    const std::string_view navi = "AMD Radeon RX 6700 XT (navi22, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)";
    const std::string_view apu = "AMD Radeon 780M (gfx1103_r1, LLVM 15.0.7, DRM 3.54, 6.5.0-0.deb12.4-amd64)";
    // This string and the next share the vendor "Intel" but must give different types even without
    // driver facts, so the vendor alone cannot decide.
    const std::string_view arc = "Mesa Intel(R) Arc(tm) A770 Graphics (DG2)";
    const std::string_view iris = "Mesa Intel(R) UHD Graphics 620 (KBL GT2)";
    // Order of precedence shows in the virgl rows: the string also names an NVIDIA card, and in
    // one row the driver reports own memory, yet the result must be virtual. NVIDIA strings
    // without facts are told apart by their ending, "/integrated" against "/PCIe/SSE2". A string
    // that matches nothing becomes Other rather than a guess.
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa/X.org", software, GpuDeviceType::Cpu},
        {"softpipe", "Mesa/X.org", software, GpuDeviceType::Cpu},
        {"NV136", "nouveau", own_memory, GpuDeviceType::DiscreteGpu},
        {navi, "AMD", own_memory, GpuDeviceType::DiscreteGpu},
        {apu, "AMD", shared_memory, GpuDeviceType::IntegratedGpu},
        {iris, "Intel", shared_memory, GpuDeviceType::IntegratedGpu},
        {arc, "Intel", own_memory, GpuDeviceType::DiscreteGpu},
        {"virgl (NVIDIA GeForce RTX 3060/PCIe/SSE2)", "Mesa/X.org", own_memory, GpuDeviceType::VirtualGpu},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", "NVIDIA Corporation", std::nullopt, GpuDeviceType::DiscreteGpu},
        {"NVIDIA Tegra X1 (nvgpu)/integrated", "NVIDIA Corporation", std::nullopt, GpuDeviceType::IntegratedGpu},
        // Strings alone (no GLX to ask): the last resort.
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa", std::nullopt, GpuDeviceType::Cpu},
        {"softpipe", "Mesa", std::nullopt, GpuDeviceType::Cpu},
        {"Software Rasterizer (swrast)", "Mesa Project", std::nullopt, GpuDeviceType::Cpu},
        {"virgl (NVIDIA GeForce RTX 3060)", "Red Hat", std::nullopt, GpuDeviceType::VirtualGpu},
        {"SVGA3D; build: RELEASE", "VMware, Inc.", std::nullopt, GpuDeviceType::VirtualGpu},
        {"NV136", "nouveau", std::nullopt, GpuDeviceType::DiscreteGpu},
        {iris, "Intel", std::nullopt, GpuDeviceType::IntegratedGpu},
        {arc, "Intel", std::nullopt, GpuDeviceType::DiscreteGpu},
        {"AMD Radeon Graphics (radeonsi, renoir, LLVM 15.0.6)", "AMD", std::nullopt, GpuDeviceType::IntegratedGpu},
        {apu, "AMD", std::nullopt, GpuDeviceType::IntegratedGpu},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6)", "AMD", std::nullopt, GpuDeviceType::DiscreteGpu},
        {"Some Future GPU", "Nobody", std::nullopt, GpuDeviceType::Other},
    };
    for (const Case& c : cases) {
        const auto adapter = platform::gl_adapter(c.renderer, c.vendor, c.driver);
        // The suffix matters because several renderer strings appear twice, once with driver facts
        // and once without.
        EXPECT_EQ(adapter.device_type, c.type) << c.renderer << (c.driver ? " (driver)" : " (strings)");
        EXPECT_EQ(adapter.name, c.renderer);
        EXPECT_EQ(adapter.backend, "Gl");
    }
    // A software renderer keeps its own name beside the fallback label.
    test::TempFolder proc;
    const auto profile = RenderProfile::detect(platform::gl_adapter("llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa"),
                                               platform::SystemStats(proc.path()));
    EXPECT_EQ(profile.gpu_name, "llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_EQ(profile.mode_label, "Software CPU Fallback");
}

TEST(RenderProfile, FiguresRefreshOnlyAfterMoreThanOneSecond) {
    test::TempFolder proc;
    // The columns are user, nice, system and idle time, counted up since boot. A load figure
    // therefore needs two readings, and this is the first.
    test::write_file_bytes(proc / "stat", "cpu0 0 0 0 100\ncpu1 0 0 0 100\n");
    test::write_file_bytes(proc / "meminfo", "MemTotal: 1000 kB\nMemAvailable: 600 kB\n");
    const auto t0 = RenderProfile::Clock::time_point{} + 100s;
    auto profile = RenderProfile::detect(std::nullopt, platform::SystemStats(proc.path()), t0);
    EXPECT_EQ(profile.ram_total, 1000u * 1024);
    // Memory in use stays zero until the first refresh, although the file already shows 400 kB
    // taken.
    EXPECT_EQ(profile.ram_used, 0u);
    EXPECT_EQ(profile.cpu_percent, 0.0f);
    EXPECT_EQ(profile.last_refresh, t0);

    // New content is in place before the refused refreshes, so a call that read the files too
    // early would show in the figures.
    test::write_file_bytes(proc / "stat", "cpu0 50 0 0 150\ncpu1 100 0 0 100\n");  // 50 % and 100 %
    test::write_file_bytes(proc / "meminfo", "MemTotal: 2000 kB\nMemAvailable: 500 kB\n");
    EXPECT_FALSE(profile.refresh_if_due(t0 + 500ms));
    EXPECT_FALSE(profile.refresh_if_due(t0 + 1s));  // exactly one second is not enough
    EXPECT_EQ(profile.cpu_percent, 0.0f);
    EXPECT_EQ(profile.ram_used, 0u);

    EXPECT_TRUE(profile.refresh_if_due(t0 + 1s + 1ms));
    // For cpu0, busy time grew by 50 and idle by 50, which is 50 %. For cpu1, busy grew by 100 and
    // idle by nothing, which is 100 %. The result is their mean.
    EXPECT_FLOAT_EQ(profile.cpu_percent, 75.0f);
    // Worked out from the total in the new file: 2000 - 500 = 1500 kB, held in bytes.
    EXPECT_EQ(profile.ram_used, 1500u * 1024);
    EXPECT_EQ(profile.ram_total, 1000u * 1024);  // taken once at detection
    EXPECT_EQ(profile.last_refresh, t0 + 1s + 1ms);

    // The next second counts from that refresh; a clock behind it refreshes nothing.
    EXPECT_FALSE(profile.refresh_if_due(t0 + 2s));
    EXPECT_FALSE(profile.refresh_if_due(t0));
    // The last refresh was at 1001 ms. At 2000 ms just 999 ms have passed, but at 2002 ms it is
    // 1001 ms, just over the limit.
    EXPECT_TRUE(profile.refresh_if_due(t0 + 2s + 2ms));
}

}  // namespace
}  // namespace pralune
