/*
 * Checks parse_width_argument against a table of texts: plain ASCII digits with at most one
 * leading plus give their value, and the other texts listed give 360.
 */
#include <gtest/gtest.h>

#include "cli/first_page_png_mode.h"

namespace pralune::cli {
namespace {

TEST(WidthArgument, DigitsWithAnOptionalPlusElseDefault) {
    // 18446744073709551615 is 2^64 - 1, the largest std::uint64_t, so it must still parse.
    const std::pair<const char*, std::uint64_t> cases[] = {
        {"300", 300},
        {"+300", 300},
        {"0300", 300},
        {"0", 0},
        {"18446744073709551615", 18446744073709551615ull},
        {"18446744073709551616", 360},  // one past 64 bits
        {"99999999999999999999999", 360},
        {"", 360},
        {"+", 360},
        {"++5", 360},
        {"-5", 360},
        {"-0", 360},
        {"abc", 360},
        {"12abc", 360},
        {" 12", 360},
        {"12 ", 360},
        {"0x10", 360},
        {"1e3", 360},
        {"١٢", 360},  // digits, but not ASCII ones
    };
    // The quotes make empty and space-edged texts readable on failure.
    for (const auto& [text, width] : cases) EXPECT_EQ(parse_width_argument(text), width) << '"' << text << '"';
}

}  // namespace
}  // namespace pralune::cli
