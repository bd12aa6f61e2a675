#pragma once
// Counting a feed's pictures over its sender's own send times, for the pacing tests.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

namespace pralune::test {

// How many of `sent_ns` (send times in order, in nanoseconds) fall in `window` from the
// first one; none while the times do not yet reach the window's end. A gap of two periods
// or more is the machine stalling the sender, which then starts its schedule again: the
// window grows by that gap less one period, so a stall costs no count, while a sender
// late by a little on every period still comes up short.
inline std::optional<std::size_t> sends_in_window(std::span<const std::int64_t> sent_ns,
                                                  std::chrono::nanoseconds window, std::chrono::nanoseconds period) {
    if (sent_ns.empty()) return std::nullopt;
    std::int64_t end = sent_ns[0] + window.count();
    std::size_t count = 1;
    for (std::size_t i = 1; i < sent_ns.size(); ++i) {
        const std::int64_t gap = sent_ns[i] - sent_ns[i - 1];
        if (gap >= 2 * period.count()) end += gap - period.count();
        if (sent_ns[i] >= end) return count;
        ++count;
    }
    return std::nullopt;
}

}  // namespace pralune::test
