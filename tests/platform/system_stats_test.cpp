#include "platform/system_stats.h"

#include <gtest/gtest.h>

#include "support/pdf_writer.h"
#include "support/temp_folder.h"

namespace pralune::platform {
namespace {

TEST(SystemStats, StartsEmptyAndKeepsFiguresWhenFilesAreMissing) {
    test::TempFolder proc;
    SystemStats stats(proc.path());
    stats.refresh_cpu_usage();
    stats.refresh_memory();
    EXPECT_TRUE(stats.cpu_usages().empty());
    EXPECT_EQ(stats.total_memory(), 0u);
    EXPECT_EQ(stats.available_memory(), 0u);
}

TEST(SystemStats, CpuUsageIsPerProcessorSinceTheLastRefresh) {
    test::TempFolder proc;
    // The summed "cpu" line is skipped; cpu1 is an older kernel's four-field line.
    test::write_file_bytes(proc / "stat",
               "cpu  100 0 100 800 0 0 0 0 0 0\n"
               "cpu0 50 0 50 300 100 0 0 0 0 0\n"
               "cpu1 0 0 0 400\n"
               "intr 12345 0 0\nctxt 999\n");
    SystemStats stats(proc.path());
    stats.refresh_cpu_usage();
    ASSERT_EQ(stats.cpu_usages().size(), 2u);
    EXPECT_FLOAT_EQ(stats.cpu_usages()[0], 20.0f);  // 100 busy of 500 since boot; iowait is idle
    EXPECT_FLOAT_EQ(stats.cpu_usages()[1], 0.0f);

    // cpu0: +30 user, +10 irq, +10 steal of +100; cpu1: +100 user of +100; guest is not added again.
    test::write_file_bytes(proc / "stat",
               "cpu  0 0 0 0\n"
               "cpu0 80 0 50 350 100 10 0 10 5 0\n"
               "cpu1 100 0 0 400\n");
    stats.refresh_cpu_usage();
    ASSERT_EQ(stats.cpu_usages().size(), 2u);
    EXPECT_FLOAT_EQ(stats.cpu_usages()[0], 50.0f);
    EXPECT_FLOAT_EQ(stats.cpu_usages()[1], 100.0f);

    // No time passed: no usage rather than a division by zero.
    stats.refresh_cpu_usage();
    EXPECT_FLOAT_EQ(stats.cpu_usages()[0], 0.0f);
}

TEST(SystemStats, MemoryFromMeminfoInBytes) {
    test::TempFolder proc;
    test::write_file_bytes(proc / "meminfo",
               "MemTotal:       16318784 kB\n"
               "MemFree:         1000000 kB\n"
               "MemAvailable:    8159392 kB\n"
               "SwapTotal:       2097148 kB\n");
    SystemStats stats(proc.path());
    stats.refresh_memory();
    EXPECT_EQ(stats.total_memory(), 16318784ull * 1024);
    EXPECT_EQ(stats.available_memory(), 8159392ull * 1024);

    // Without MemAvailable the free memory stands in.
    test::write_file_bytes(proc / "meminfo", "MemTotal: 2048 kB\nMemFree: 512 kB\n");
    stats.refresh_memory();
    EXPECT_EQ(stats.total_memory(), 2048u * 1024);
    EXPECT_EQ(stats.available_memory(), 512u * 1024);
}

TEST(SystemStats, ReadsTheRealProcFileSystem) {
    SystemStats stats;
    stats.refresh_cpu_usage();
    stats.refresh_memory();
    EXPECT_FALSE(stats.cpu_usages().empty());
    EXPECT_GT(stats.total_memory(), 0u);
    EXPECT_LE(stats.available_memory(), stats.total_memory());
}

}  // namespace
}  // namespace pralune::platform
