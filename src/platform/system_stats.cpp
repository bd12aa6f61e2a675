/*
 * Derives processor load and memory sizes from the text of "stat" and "meminfo" under the root
 * folder. Processor counters are running totals, so refresh_cpu_usage compares each new sample
 * with the one kept from the call before and then stores the new one. Memory figures need no
 * history and are simply replaced. The getters return what the last successful refresh left.
 */
#include "platform/system_stats.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace pralune::platform {
namespace {

constexpr std::size_t MAX_PROC_FILE_BYTES = 1 << 20;

// Reads up to the cap and trims to what arrived, rather than asking for the size first, because
// proc files commonly report a size of 0. Content beyond the cap is dropped.
std::optional<std::string> read_small_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string content(MAX_PROC_FILE_BYTES, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<std::size_t>(in.gcount()));
    return content;
}

// Stops at the first character that is not a digit, so "16384 kB" gives 16384. Text without
// leading digits, or a number too large for 64 bits, gives 0.
std::uint64_t parse_u64(std::string_view field) {
    std::uint64_t value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value);
    return value;
}

// Unsigned addition wraps on overflow, and a wrapped sum is smaller than either operand; that is
// the test here.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a + b < a ? UINT64_MAX : a + b;
}

bool is_processor_line(std::string_view name) {
    // "cpu0", "cpu1", ...; the plain "cpu" line is the sum over all of them.
    return name.size() > 3 && name.starts_with("cpu") && name[3] >= '0' && name[3] <= '9';
}

// "MemFree:    2048 kB" becomes "MemFree" and 2048. The returned name is a view into the line, so
// it must be used before the caller reads the next one.
std::optional<std::pair<std::string_view, std::uint64_t>> split_meminfo_line(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view rest = line.substr(colon + 1);
    const std::size_t digits = rest.find_first_not_of(' ');
    if (digits == std::string_view::npos) return std::nullopt;
    return std::pair{line.substr(0, colon), parse_u64(rest.substr(digits))};
}

}  // namespace

SystemStats::SystemStats(std::filesystem::path proc_root) : root_(std::move(proc_root)) {}

void SystemStats::refresh_cpu_usage() {
    const auto content = read_small_file(root_ / "stat");
    if (!content) return;
    std::vector<CpuTicks> now;
    std::istringstream lines(*content);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        if (!is_processor_line(name)) continue;
        // user nice system idle iowait irq softirq steal; guest time is already part of
        // user and nice. Fields an older kernel does not give count as 0.
        std::uint64_t ticks[8] = {};
        for (auto& t : ticks) {
            std::string field;
            if (!(fields >> field)) break;
            t = parse_u64(field);
        }
        CpuTicks sample;
        for (std::size_t i = 0; i < 8; ++i) sample.total = saturating_add(sample.total, ticks[i]);
        const std::uint64_t idle = saturating_add(ticks[3], ticks[4]);  // idle + iowait
        // The min keeps the unsigned subtraction from wrapping below zero.
        sample.busy = sample.total - std::min(idle, sample.total);
        now.push_back(sample);
    }

    // Processors skipped in the loop below keep this 0.
    usages_.assign(now.size(), 0.0f);
    for (std::size_t i = 0; i < now.size(); ++i) {
        // Without an earlier sample the baseline is zero, so the result is the average over the
        // counters' whole life.
        const CpuTicks before = i < previous_.size() ? previous_[i] : CpuTicks{};
        // Counters only grow; a processor that came back online starts over.
        if (now[i].total <= before.total || now[i].busy < before.busy) continue;
        // With busy going from 100 to 150 and total from 400 to 600, this is 50 of 200 ticks, or
        // 25 percent.
        const double busy = static_cast<double>(now[i].busy - before.busy);
        const double total = static_cast<double>(now[i].total - before.total);
        usages_[i] = static_cast<float>(std::min(100.0, busy * 100.0 / total));
    }
    previous_ = std::move(now);
}

void SystemStats::refresh_memory() {
    const auto content = read_small_file(root_ / "meminfo");
    if (!content) return;
    std::optional<std::uint64_t> total_kib, available_kib, free_kib;
    std::istringstream lines(*content);
    for (std::string line; std::getline(lines, line);) {
        const auto entry = split_meminfo_line(line);
        if (!entry) continue;
        if (entry->first == "MemTotal") total_kib = entry->second;
        if (entry->first == "MemAvailable") available_kib = entry->second;
        if (entry->first == "MemFree") free_kib = entry->second;
    }
    constexpr std::uint64_t KIB = 1024;
    // Clamps instead of wrapping when the byte count would not fit in 64 bits.
    const auto to_bytes = [](std::uint64_t kib) { return kib > UINT64_MAX / KIB ? UINT64_MAX : kib * KIB; };
    // A figure whose line is absent keeps its earlier value.
    if (total_kib) total_bytes_ = to_bytes(*total_kib);
    // Kernels before 3.14 give no MemAvailable.
    if (available_kib || free_kib) available_bytes_ = to_bytes(available_kib ? *available_kib : *free_kib);
}

}  // namespace pralune::platform
