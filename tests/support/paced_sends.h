#pragma once
// Counting a feed's pictures over its sender's own send times, for the pacing tests.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

namespace pralune::test {

enum class PacedWindow {
    // The first window that the machine left the sender alone for: every gap in it between
    // half a period and one and a half.
    Steady,
    // The window from the first send on, grown by each gap of two periods or more less one
    // period: a stall, after which the sender starts its schedule again, costs no count.
    StallsForgiven,
};

// How many of `sent_ns` (send times in order, in nanoseconds) fall in a `window`; none
// while no such window is complete. A busy machine stalls a sender now and then; a sender
// late by a little on every period (57.7 a second at 60) comes up short either way.
inline std::optional<std::size_t> sends_in_window(std::span<const std::int64_t> sent_ns, std::chrono::nanoseconds window,
                                                  std::chrono::nanoseconds period, PacedWindow kind) {
    const std::int64_t p = period.count();
    std::size_t start = 0;
    std::int64_t grown = 0;
    for (std::size_t i = 1; i < sent_ns.size(); ++i) {
        const std::int64_t gap = sent_ns[i] - sent_ns[i - 1];
        if (kind == PacedWindow::Steady && (2 * gap <= p || 2 * gap >= 3 * p)) {
            start = i;  // disturbed: a window may begin with this send
            continue;
        }
        if (kind == PacedWindow::StallsForgiven && gap >= 2 * p) grown += gap - p;
        if (sent_ns[i] >= sent_ns[start] + window.count() + grown) return i - start;
    }
    return std::nullopt;
}

}  // namespace pralune::test
